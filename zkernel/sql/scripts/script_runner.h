// The call of a stored procedure or function whose body is Python or
// JavaScript source. The call's arguments become the script's local
// variables (missing ones take their parameter's default), the script runs
// through the installed language with the call's database as the thread's
// current script database, and what it produced comes back: a constant for
// a function, a cursor or nothing for a procedure, and for a procedure the
// script's final values of the OUT and INOUT parameters, handed to the
// arguments that are variables.
//
// Failures: the argument count (xCardinalitySQLError ERR_TOO_FEW_VALUES,
// ERR_TOO_MUCH_VALUES, also for a routine without parameters); no language
// installed (xFeatureError "Python SP/UDF" or "JS SP/UDF"); the script's
// error (xUserError ERR_USER_EXCEPTION with its message, or the kernel error
// that caused it, unchanged); a procedure that produced a value other than a
// cursor (xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED "RETURN value").
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class SqlEnvironment;

struct ScriptParameter {
  enum Direction : int32_t { kIn = 1, kOut = 2, kInOut = 3 };
  String name;
  Direction direction = kIn;
  // Null for a parameter without a default.
  smart_ptr<I_ENode> defaultValue;
  // The declared value type; 0 when unknown.
  uint32_t valueType = 0;
};

// What the call needs of a routine's definition.
struct ScriptRoutine {
  SP_Language language = kSP_Python;
  bool isFunction = false;
  std::vector<ScriptParameter> parameters;
  String source;
  // A function's declared value type; 0 when unknown.
  uint32_t returnType = 0;
};

// xFeatureError ERR_FEATURE_NOT_SUPPORTED "Python SP/UDF" or "JS SP/UDF"
// when the calling connection's server does not let the language run;
// without a server connection both may.
void CheckScriptLanguageAllowed(SP_Language language);

// The database the calling thread's running script works on; null when no
// script runs.
I_Database* GetCurrentScriptDatabase();

// The function's value (ENode_Null for none); ENode_Null for a procedure,
// whose cursor goes to the environment. `arguments` may be null.
smart_ptr<I_ENode> RunScriptProcedure(SqlEnvironment& environment, ScriptRoutine const& routine,
                                      ArrayOfENodes const* arguments);

}  // namespace tqr::zsql
