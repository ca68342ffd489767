// Readable texts of Array values and arrays read from JSON text. The texts
// are the literal forms of the value layer: items written as literals of the
// items type, NULL items as NULL (null in JSON).
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Value;
class I_ValueArray;

// [1,'a',NULL]; a NULL array gives NULL.
String Array2String(const I_Value* value);
// [1,"a",null]; a NULL array gives null.
String Array2JSON(const I_Value* value);
// ARRAY[1,'a',NULL]
String Array2SQL(const I_Value* value);
// The plain literals of the items joined by commas, without brackets.
String Array2String_Bare(const I_ValueArray* array);

// The value of a JSON text (an Array for a JSON array, with Variant items
// when asVariant); a NULL Array when the text does not parse.
smart_ptr<I_Value> JSON2Array(const String& text, bool asVariant);

}  // namespace tqr
