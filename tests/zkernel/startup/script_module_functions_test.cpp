#include "zkernel/startup/script_module_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "zkernel/startup/kernel_start.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/text/string.h"

namespace quon {
namespace {

// The functions join the module during the first kernel start of the process.
class ScriptModuleFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tqr::IsKernelStarted());
    ASSERT_NE(tqr::ZarquineInit_imp(4 * 1024 * 1024, nullptr, nullptr, nullptr), 0u);
    Union<Module, None> const found = find_module(String("zarquine"));
    ASSERT_FALSE(found.isNone());
    mModule = Module(Any(found));
  }
  void TearDown() override {
    tqr::ZarquineShutDown();
    tqr::ZarquineInit_imp(0, nullptr, nullptr, nullptr);
  }

  I_Callable_Generic Function(char const* name) const {
    Union<I_Callable_Generic, None> const found = mModule.findCallable(String(name));
    if (found.isNone()) return I_Callable_Generic();
    return I_Callable_Generic(Any(found));
  }

  Module mModule;
};

std::string MessageOf(Any const& result) {
  Error const error = Error::cast(result);
  if (error.empty()) return "(no error)";
  return error.message().toStdString();
}

TEST_F(ScriptModuleFunctions, TheModuleHoldsTheSixFunctionsWithTheirTexts) {
  struct Case {
    char const* name;
    int parameters;
    int required;
    char const* doc;
  };
  Case const cases[] = {
      {"create_function", 2, 2, "Adds a global SQL function that is available to all databases."},
      {"create_database_function", 3, 3, "Adds a SQL function for the database."},
      {"create_function_aggregate", 9, 8, "Adds a SQL aggregate function.\n"},
      {"create_database_function_aggregate", 10, 9, "Adds a SQL aggregate function for the database.\n"},
      {"create_database_procedure", 3, 3, "Adds a SQL procedure for the database."},
      {"create_procedure", 2, 2, "Adds a SQL procedure that is available to all databases."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    I_Callable_Generic const function = Function(c.name);
    ASSERT_FALSE(function.empty());
    EXPECT_EQ(function.parameterCount(), c.parameters);
    EXPECT_EQ(function.requiredParameterCount(), c.required);
    EXPECT_EQ(String(function.object()->doc()).toStdString(), c.doc);
  }
}

TEST_F(ScriptModuleFunctions, TheModuleHoldsTheResultTypeConstants) {
  struct Case {
    char const* name;
    long long value;
  };
  for (Case const c :
       {Case{"ZARQUINE_TYPE_DOUBLE", 6}, Case{"ZARQUINE_TYPE_INT64", 7}, Case{"ZARQUINE_TYPE_TEXT", 10},
        Case{"ZARQUINE_TYPE_BOOL", 2}, Case{"ZARQUINE_TYPE_ARRAY", 1}, Case{"ZARQUINE_TYPE_VARIANT", 13}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Integer(internal::property_value_impl(mModule, meta_property_untyped(c.name))).value(),
              c.value);
  }
}

TEST_F(ScriptModuleFunctions, EmptyNamesAreRefusedAndTheRestIsNotSupportedYet) {
  Any const func = Function("create_function");
  Any const none;
  struct Case {
    char const* function;
    Any result;
    char const* message;
  };
  Case const cases[] = {
      {"create_function", Function("create_function")(String(""), func), "Function name is empty."},
      {"create_database_function", Function("create_database_function")(none, String(""), func),
       "Function name is empty."},
      {"create_function_aggregate",
       Function("create_function_aggregate")(String(""), String("d"), String("a"), Any(1), Any(1), func, func,
                                             func),
       "Function name is empty."},
      {"create_database_procedure", Function("create_database_procedure")(none, String(""), func),
       "Procedure name is empty."},
      {"create_procedure", Function("create_procedure")(String(""), func), "Procedure name is empty."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.function);
    EXPECT_EQ(MessageOf(c.result), c.message);
  }

  // Past the name check nothing is registered: the kernel's error, as the
  // object system reports kernel errors.
  Any const refused[] = {
      Function("create_function")(String("f"), func),
      Function("create_database_function")(none, String("f"), func),
      Function("create_function_aggregate")(String("agg"), String("d"), String("a"), Any(1), Any(1), func,
                                            func, func),
      Function("create_database_function_aggregate")(none, String("agg"), String("d"), String("a"), Any(1),
                                                     Any(1), func, func, func, none),
      Function("create_database_procedure")(none, String("p"), func),
      Function("create_procedure")(String("p"), func),
  };
  for (Any const& result : refused) {
    std::string const message = MessageOf(result);
    SCOPED_TRACE(message);
    EXPECT_NE(message.find("written in scripts"), std::string::npos);
  }
}

TEST_F(ScriptModuleFunctions, ArgumentsAreBoundBeforeTheBodyRuns) {
  Any const func = Function("create_function");
  std::string const tooFew = MessageOf(Function("create_function_aggregate")(
      String("agg"), String("d"), String("a"), Any(1), Any(1), func, func));
  EXPECT_EQ(tooFew.find("written in scripts"), std::string::npos) << tooFew;
  EXPECT_NE(tooFew, "(no error)");
  EXPECT_EQ(MessageOf(Function("create_procedure")(Any(5), func)), "name: String expected");
}

}  // namespace
}  // namespace quon
