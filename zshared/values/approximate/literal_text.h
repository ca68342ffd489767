// The text of a FLOAT or DOUBLE value as a literal of it is written, which
// is the text a column of it reads as and the one a text converted from it
// takes.
#pragma once

#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Value;

// The text of a FLOAT or DOUBLE value of its type's own scale, the one no
// column declares, as a literal of it is written: the shortest that reads
// back as the same number (0.3, 1e+20, 1234567), where the value's own text
// pads it to its precision with six decimals ("       0.300000") and cuts a
// FLOAT's at 19 characters. False, and `text` untouched, for any other value
// and for a declared scale, as DECIMAL(10,3) has, whose own text stays.
bool LiteralTextOfReal(I_Value const& value, String& text);

}  // namespace tqr
