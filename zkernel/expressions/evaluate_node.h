// Evaluating an expression node into a value of any type: the getter that
// suits the value's category gives the result, and a NULL result (the node's
// is-NULL flag after the getter) marks the value NULL.
#pragma once

#include <cstdint>

#include "zkernel/expressions/i_enode.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

// Integers, enumerations and date-times through get_LLong, dates and times
// through get_Long (all of them in their packed form); reals and money through get_Double; text, binary
// and compound values through get_String without a length limit; arrays and
// variants through get_Array and get_Variant, assigned. Errors of the node's
// getters and of the conversion pass through.
void EvaluateNodeIntoValue(I_ENode& node, I_Value& value, uint32_t record);

}  // namespace tqr
