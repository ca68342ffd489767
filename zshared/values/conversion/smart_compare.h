// Comparison of two values of any types: the one whose text is wider keeps
// its type and the other is converted into it first (an enumeration always
// keeps its type); two numbers of different types compare as the numbers
// they are, whole ones exactly, a whole one beside a real too, two reals as
// doubles. The result is -1, 0 or 1 for a against b. A pair where the needed
// conversion yields no value raises xValueError ERR_VALUE_INVALID.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_Value;

int SmartCompare(smart_ptr<const I_Value> a, smart_ptr<const I_Value> b);

}  // namespace tqr
