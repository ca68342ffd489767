#include "zkernel/sql/scripts/script_runner.h"

#include <exception>
#include <utility>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/scripts/script_language.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/conversion/convert_value.h"

namespace tqr::zsql {
namespace {

thread_local I_Database* tScriptDatabase = nullptr;

// The thread's current script database for one evaluation, none again on
// every way out.
class StScriptDatabase {
 public:
  explicit StScriptDatabase(I_Database* database) { tScriptDatabase = database; }
  ~StScriptDatabase() { tScriptDatabase = nullptr; }
  StScriptDatabase(StScriptDatabase const&) = delete;
  StScriptDatabase& operator=(StScriptDatabase const&) = delete;
};

char const* FeatureOf(SP_Language language) {
  return language == kSP_JS ? "JS SP/UDF" : "Python SP/UDF";
}

bool IsOut(ScriptParameter const& parameter) {
  return parameter.direction == ScriptParameter::kOut || parameter.direction == ScriptParameter::kInOut;
}

// JavaScript knows only date-times: a routine declared DATE or TIME gets
// that type.
smart_ptr<I_Value> FitScriptValue(SP_Language language, smart_ptr<I_Value> value, uint32_t declared) {
  if (language != kSP_JS || !value || value->get_Type() != kTypeDateTime) return value;
  if (declared != kTypeDate && declared != kTypeTime) return value;
  return ConvertValue(*value, declared);
}

smart_ptr<I_ENode> ConstantOf(smart_ptr<I_Value> value) {
  if (!value || value->get_IsNull()) return smart_ptr<I_ENode>(new ENode_Null());
  smart_ptr<I_ENode> node;
  try {
    node = MakeENodeFromValue(value, nullptr, nullptr, value->get_Type());
  } catch (xFeatureError const&) {
    // A value no constant stands for reads as NULL, as a value the script
    // could not convert does.
  }
  return node ? node : smart_ptr<I_ENode>(new ENode_Null());
}

[[noreturn]] void ThrowScriptError(ScriptResult const& result) {
  if (result.cause) {
    try {
      std::rethrow_exception(result.cause);
    } catch (xException const&) {
      throw;
    } catch (std::exception const&) {
      // Told by the script's message below.
    }
  }
  throw xUserError(ERR_USER_EXCEPTION, result.message.c_str());
}

}  // namespace

void CheckScriptLanguageAllowed(SP_Language language) {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  if (!handler) return;
  bool const allowed = language == kSP_JS ? handler->IsJSEnabled() : handler->IsPythonEnabled();
  if (!allowed) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, FeatureOf(language));
}

I_Database* GetCurrentScriptDatabase() {
  return tScriptDatabase;
}

smart_ptr<I_ENode> RunScriptProcedure(SqlEnvironment& environment, ScriptRoutine const& routine,
                                      ArrayOfENodes const* arguments) {
  uint32_t const given = arguments ? arguments->get_Count() : 0;
  std::vector<ScriptParameter> const& parameters = routine.parameters;
  if (given > parameters.size()) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  for (size_t i = given; i < parameters.size(); ++i)
    if (!parameters[i].defaultValue) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  // Looked up on every call: a language installed later is found then.
  I_ScriptLanguage* language = FindScriptLanguage(routine.language);
  if (!language) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, FeatureOf(routine.language));

  ScriptLocals locals;
  ScriptLocals outLocals;
  for (size_t i = 0; i < parameters.size(); ++i) {
    ScriptParameter const& parameter = parameters[i];
    I_ENode* argument = i < given ? arguments->get_ItemAt(static_cast<uint32_t>(i + 1)).get() : nullptr;
    if (argument && IsOut(parameter)) outLocals.push_back({parameter.name, nullptr});
    I_ENode* source = argument ? argument : parameter.defaultValue.get();
    locals.push_back({parameter.name, source ? source->get_Value() : nullptr});
  }

  ScriptResult result;
  {
    StScriptDatabase current(environment.get_Database());
    result = language->Evaluate(routine.source, locals, outLocals.empty() ? nullptr : &outLocals);
  }
  if (result.kind == ScriptResult::kError) ThrowScriptError(result);

  if (routine.isFunction) {
    smart_ptr<I_Value> value = result.kind == ScriptResult::kValue ? result.value : nullptr;
    return ConstantOf(FitScriptValue(routine.language, std::move(value), routine.returnType));
  }
  if (result.kind == ScriptResult::kCursor)
    environment.mResultCursor = result.cursor;
  else if (result.kind != ScriptResult::kNone)
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "RETURN value");
  size_t out = 0;
  for (size_t i = 0; i < given && out < outLocals.size(); ++i) {
    if (!IsOut(parameters[i])) continue;
    ScriptLocal const& local = outLocals[out++];
    smart_ptr<I_ENode> argument = arguments->get_ItemAt(static_cast<uint32_t>(i + 1));
    // Only a variable takes the value: a constant given for the parameter
    // stays the constant the call was written with.
    if (!argument || !argument->get_IsIndirect()) continue;
    argument->Assign(ConstantOf(FitScriptValue(routine.language, local.value, parameters[i].valueType)));
  }
  return smart_ptr<I_ENode>(new ENode_Null());
}

}  // namespace tqr::zsql
