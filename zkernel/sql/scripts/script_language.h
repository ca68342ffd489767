// What a script language (Python, JavaScript) is to the procedures and
// functions that are written in it: one operation that evaluates a body's
// source text with the routine's parameters as local variables and hands
// back what the text produced. The languages live in the plug-ins of the
// object system and are installed here when they load; the runner looks a
// language up on every call, so one installed later is found then.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::zsql {

// A local variable of an evaluation: a null value is an empty one.
struct ScriptLocal {
  String name;
  smart_ptr<I_Value> value;
};
using ScriptLocals = std::vector<ScriptLocal>;

struct ScriptResult {
  enum Kind : int32_t {
    kNone = 0,    // nothing (none or undefined)
    kValue = 1,   // a value the kernel can hold
    kCursor = 2,  // a cursor of the database
    kOther = 3,   // something else (an object, a function)
    kError = 4,   // the text failed
  };
  Kind kind = kNone;
  smart_ptr<I_Value> value;
  smart_ptr<I_Cursor> cursor;
  // kError: the script's message, and the exception that caused the error
  // when one did (a kernel error raised by a database call, say).
  String message;
  std::exception_ptr cause;
};

class I_ScriptLanguage {
 public:
  virtual ~I_ScriptLanguage() = default;
  // Evaluates `source` to its end with `locals` as its local variables.
  // With `outLocals`, each entry's value is replaced by the script's final
  // local variable of that name (null when it has none). Errors of the text
  // come back as kError, never thrown.
  virtual ScriptResult Evaluate(String const& source, ScriptLocals const& locals,
                                ScriptLocals* outLocals) = 0;
};

// The language of kSP_Python or kSP_JS; null for none installed. Answers the
// one it replaces. The caller keeps an installed language alive until it
// installs null in its place.
I_ScriptLanguage* SetScriptLanguage(SP_Language language, I_ScriptLanguage* implementation);
I_ScriptLanguage* FindScriptLanguage(SP_Language language);

}  // namespace tqr::zsql
