// The call of a script routine with a stand-in language: what the runner
// makes of the arguments, of what the script produced and of its errors,
// whatever the language behind it.
#include "zkernel/sql/scripts/script_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "support/client_handler_stub.h"
#include "support/error_of.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/expressions/variables/enode_indirect.h"
#include "zkernel/sql/scripts/script_language.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace script_runner_test {
namespace {

smart_ptr<I_Value> LongValue(int32_t n) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 0));
  value->put_Long(n);
  return value;
}

smart_ptr<I_Value> DateTimeValue(char const* text) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeDateTime, 0));
  value->put_String(text);
  return value;
}

// A language whose evaluation is the test's function; it notes the locals
// it was given and the script database it saw.
class StandInLanguage final : public zsql::I_ScriptLanguage {
 public:
  using Body = std::function<zsql::ScriptResult(zsql::ScriptLocals const&, zsql::ScriptLocals*)>;
  zsql::ScriptResult Evaluate(String const& source, zsql::ScriptLocals const& locals,
                              zsql::ScriptLocals* outLocals) override {
    mSource = source;
    mLocals = locals;
    mDatabaseSeen = zsql::GetCurrentScriptDatabase();
    return mBody ? mBody(locals, outLocals) : zsql::ScriptResult();
  }
  Body mBody;
  String mSource;
  zsql::ScriptLocals mLocals;
  I_Database* mDatabaseSeen = nullptr;
};

class ScriptRunner : public SqlSessionTest {
 protected:
  ScriptRunner() : mEnvironment(Sql(), String(), nullptr, nullptr) {
    zsql::SetScriptLanguage(kSP_Python, &mLanguage);
    zsql::SetScriptLanguage(kSP_JS, &mLanguage);
  }
  ~ScriptRunner() override {
    zsql::SetScriptLanguage(kSP_Python, nullptr);
    zsql::SetScriptLanguage(kSP_JS, nullptr);
  }

  static zsql::ScriptRoutine Routine(bool function, std::vector<zsql::ScriptParameter> parameters = {},
                                     SP_Language language = kSP_Python) {
    zsql::ScriptRoutine routine;
    routine.language = language;
    routine.isFunction = function;
    routine.parameters = std::move(parameters);
    routine.source = String(u"body");
    return routine;
  }
  static smart_ptr<ArrayOfENodes> Arguments(std::vector<smart_ptr<I_ENode>> nodes) {
    smart_ptr<ArrayOfENodes> arguments(new ArrayOfENodes());
    for (smart_ptr<I_ENode>& node : nodes) arguments->AddItem(node);
    return arguments;
  }
  static smart_ptr<I_ENode> Constant(int32_t n) { return ValueToENode(LongValue(n)); }

  smart_ptr<I_ENode> Call(zsql::ScriptRoutine const& routine, ArrayOfENodes const* arguments = nullptr) {
    return zsql::RunScriptProcedure(mEnvironment, routine, arguments);
  }

  StandInLanguage mLanguage;
  zsql::SqlEnvironment mEnvironment;
};

zsql::ScriptParameter Parameter(char16_t const* name, zsql::ScriptParameter::Direction direction,
                                smart_ptr<I_ENode> defaultValue = nullptr) {
  zsql::ScriptParameter parameter;
  parameter.name = String(name);
  parameter.direction = direction;
  parameter.defaultValue = std::move(defaultValue);
  return parameter;
}

TEST_F(ScriptRunner, TheArgumentCountIsCheckedAlsoWithoutParameters) {
  using P = zsql::ScriptParameter;
  struct Case {
    char const* what;
    std::vector<zsql::ScriptParameter> parameters;
    int arguments;
    uint32_t code;
  } const cases[] = {
      {"no parameters, one argument", {}, 1, ERR_TOO_MUCH_VALUES},
      {"no parameters, none", {}, 0, 0},
      {"one parameter, two arguments", {Parameter(u"a", P::kIn)}, 2, ERR_TOO_MUCH_VALUES},
      {"a missing argument without default", {Parameter(u"a", P::kIn)}, 0, ERR_TOO_FEW_VALUES},
      {"a missing argument with default", {Parameter(u"a", P::kIn, Constant(4))}, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<smart_ptr<I_ENode>> nodes;
    for (int i = 0; i < c.arguments; ++i) nodes.push_back(Constant(i));
    smart_ptr<ArrayOfENodes> arguments = Arguments(nodes);
    EXPECT_EQ(ErrorOf([&] { Call(Routine(false, c.parameters), arguments.get()); }), c.code);
  }
  // A default stands for the missing argument.
  EXPECT_EQ(mLanguage.mLocals.size(), 1u);
  EXPECT_EQ(mLanguage.mLocals[0].value->get_Long(), 4);
}

TEST_F(ScriptRunner, OutParametersGoBackToTheArgumentsThatAreVariables) {
  using P = zsql::ScriptParameter;
  mLanguage.mBody = [](zsql::ScriptLocals const& locals, zsql::ScriptLocals* out) {
    // The OUT parameter starts with its argument's value, like INOUT.
    EXPECT_EQ(locals[1].value->get_Long(), 2);
    EXPECT_TRUE(out);
    for (zsql::ScriptLocal& local : *out) local.value = LongValue(local.name == String(u"o") ? 20 : 30);
    return zsql::ScriptResult();
  };
  smart_ptr<I_ENode> in(new ENode_Indirect());
  in->Assign(Constant(1));
  smart_ptr<I_ENode> o(new ENode_Indirect());
  o->Assign(Constant(2));
  smart_ptr<I_ENode> constant = Constant(3);
  smart_ptr<ArrayOfENodes> arguments = Arguments({in, o, constant});
  Call(Routine(false, {Parameter(u"i", P::kIn), Parameter(u"o", P::kOut), Parameter(u"io", P::kInOut)}),
       arguments.get());
  EXPECT_EQ(in->get_LLong(0), 1) << "IN stays";
  EXPECT_EQ(o->get_LLong(0), 20) << "OUT takes the script's value";
  EXPECT_EQ(constant->get_LLong(0), 3) << "a constant stays what the call wrote";
}

TEST_F(ScriptRunner, WhatAFunctionAndAProcedureGiveBack) {
  struct Case {
    char const* what;
    bool function;
    SP_Language language;
    uint32_t declared;
    zsql::ScriptResult result;
    uint32_t code;
    uint32_t type;  // of the function's constant; 0 for NULL
  };
  auto valued = [](smart_ptr<I_Value> value) {
    zsql::ScriptResult r;
    r.kind = zsql::ScriptResult::kValue;
    r.value = std::move(value);
    return r;
  };
  zsql::ScriptResult other;
  other.kind = zsql::ScriptResult::kOther;
  Case const cases[] = {
      {"function value", true, kSP_Python, kTypeLong, valued(LongValue(7)), 0, kTypeLong},
      {"function none", true, kSP_Python, kTypeLong, zsql::ScriptResult(), 0, 0},
      {"function object", true, kSP_Python, kTypeLong, other, 0, 0},
      {"JS date-time to DATE", true, kSP_JS, kTypeDate, valued(DateTimeValue("2024-05-06 07:08:09")), 0,
       kTypeDate},
      {"JS date-time to TIME", true, kSP_JS, kTypeTime, valued(DateTimeValue("2024-05-06 07:08:09")), 0,
       kTypeTime},
      {"JS date-time kept", true, kSP_JS, kTypeDateTime, valued(DateTimeValue("2024-05-06 07:08:09")), 0,
       kTypeDateTime},
      {"Python date-time kept", true, kSP_Python, kTypeDate, valued(DateTimeValue("2024-05-06 07:08:09")), 0,
       kTypeDateTime},
      {"procedure none", false, kSP_Python, 0, zsql::ScriptResult(), 0, 0},
      {"procedure value", false, kSP_Python, 0, valued(LongValue(7)), ERR_COMMAND_NOT_ALLOWED, 0},
      {"procedure object", false, kSP_JS, 0, other, ERR_COMMAND_NOT_ALLOWED, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    zsql::ScriptResult const result = c.result;
    mLanguage.mBody = [result](zsql::ScriptLocals const&, zsql::ScriptLocals*) { return result; };
    zsql::ScriptRoutine routine = Routine(c.function, {}, c.language);
    routine.returnType = c.declared;
    smart_ptr<I_ENode> node;
    uint32_t const code = ErrorOf([&] { node = Call(routine); });
    EXPECT_EQ(code, c.code);
    if (code != 0) continue;
    ASSERT_TRUE(node);
    smart_ptr<I_Value> value = node->get_Value();
    if (c.type == 0) {
      EXPECT_TRUE(node->get_IsNull());
    } else {
      ASSERT_TRUE(value);
      EXPECT_EQ(value->get_Type(), c.type);
    }
  }
  // "RETURN value" names what a procedure may not do.
  mLanguage.mBody = [&](zsql::ScriptLocals const&, zsql::ScriptLocals*) { return valued(LongValue(1)); };
  try {
    Call(Routine(false));
    ADD_FAILURE() << "a procedure's value passed";
  } catch (xException const& error) {
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "RETURN value");
  }
}

TEST_F(ScriptRunner, AProcedureCursorBecomesTheResult) {
  smart_ptr<zsql::Cursor> cursor = CursorOver(MakeTable(u"t", {1}));
  mLanguage.mBody = [&](zsql::ScriptLocals const&, zsql::ScriptLocals*) {
    zsql::ScriptResult r;
    r.kind = zsql::ScriptResult::kCursor;
    r.cursor = smart_ptr<zsql::I_Cursor>(cursor.get());
    return r;
  };
  Call(Routine(false));
  EXPECT_EQ(mEnvironment.mResultCursor.get(), static_cast<zsql::I_Cursor*>(cursor.get()));
}

TEST_F(ScriptRunner, ErrorsAndTheScriptDatabase) {
  struct Case {
    char const* what;
    std::exception_ptr cause;
    uint32_t code;
    std::string param;
  } const cases[] = {
      {"a script error", nullptr, ERR_USER_EXCEPTION, "boom"},
      {"a kernel error inside", std::make_exception_ptr(xTriggerError(ERR_TRIGGER_NOT_FOUND, u"x")),
       ERR_TRIGGER_NOT_FOUND, "x"},
      {"another exception inside", std::make_exception_ptr(std::runtime_error("inner")), ERR_USER_EXCEPTION,
       "boom"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    mLanguage.mBody = [&](zsql::ScriptLocals const&, zsql::ScriptLocals*) {
      zsql::ScriptResult r;
      r.kind = zsql::ScriptResult::kError;
      r.message = String(u"boom");
      r.cause = c.cause;
      return r;
    };
    try {
      Call(Routine(true));
      ADD_FAILURE() << "no error";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), c.param);
    }
    EXPECT_EQ(mLanguage.mDatabaseSeen, mEnvironment.get_Database()) << "while the script ran";
    EXPECT_EQ(zsql::GetCurrentScriptDatabase(), nullptr) << "after it failed";
  }
  mLanguage.mBody = nullptr;
  Call(Routine(false));
  EXPECT_EQ(zsql::GetCurrentScriptDatabase(), nullptr) << "after it ended";
  EXPECT_EQ(std::string(mLanguage.mSource.getBufferUtf8()), "body");
}

TEST_F(ScriptRunner, AMissingLanguageFailsAndIsLookedForAgain) {
  for (SP_Language language : {kSP_Python, kSP_JS}) {
    SCOPED_TRACE(language);
    zsql::SetScriptLanguage(language, nullptr);
    try {
      Call(Routine(true, {}, language));
      ADD_FAILURE() << "ran without a language";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()),
                language == kSP_JS ? "JS SP/UDF" : "Python SP/UDF");
    }
    zsql::SetScriptLanguage(language, &mLanguage);
    EXPECT_EQ(ErrorOf([&] { Call(Routine(true, {}, language)); }), 0u);
  }
}

class Server final : public ClientHandlerStub {
 public:
  Server(bool python, bool js) : mPython(python), mJs(js) {}
  bool IsPythonEnabled() override { return mPython; }
  bool IsJSEnabled() override { return mJs; }

 private:
  bool mPython;
  bool mJs;
};

TEST(ScriptSwitches, TheServerDecidesEachLanguageAndLocalModeAllowsBoth) {
  EXPECT_EQ(ErrorOf([] { zsql::CheckScriptLanguageAllowed(kSP_Python); }), 0u);
  EXPECT_EQ(ErrorOf([] { zsql::CheckScriptLanguageAllowed(kSP_JS); }), 0u);
  struct Case {
    bool python, js;
  } const cases[] = {{true, false}, {false, true}, {false, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.python) + std::to_string(c.js));
    Server server(c.python, c.js);
    Serving serving(&server);
    EXPECT_EQ(ErrorOf([] { zsql::CheckScriptLanguageAllowed(kSP_Python); }),
              c.python ? 0u : static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
    EXPECT_EQ(ErrorOf([] { zsql::CheckScriptLanguageAllowed(kSP_JS); }),
              c.js ? 0u : static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
  }
}

}  // namespace
}  // namespace script_runner_test
}  // namespace tqr::test
