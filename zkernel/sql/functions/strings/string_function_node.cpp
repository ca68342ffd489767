#include "zkernel/sql/functions/strings/string_function_node.h"

#include <algorithm>
#include <limits>

#include "zkernel/sql/functions/strings/char_buffer.h"

namespace tqr {

int32_t LengthArgument(I_ENode& node, uint32_t record) {
  return static_cast<int32_t>(std::clamp<int64_t>(node.get_LLong(record), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool StringFunctionNode::Evaluate(uint32_t record, int32_t bound, std::u16string_view& result) {
  // A node evaluated without preprocessing has not had its count checked yet.
  if (mArgCount < get_ExpectedArgCountMin()) CheckArgCount(mArgCount);
  return Compute(record, bound, result);
}

char16_t* StringFunctionNode::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  std::u16string_view result;
  mIsNull = !Evaluate(record, capacity, result);
  if (mIsNull) return nullptr;
  return CopyUnitsTo(result, buffer, capacity);
}

String StringFunctionNode::get_String(uint32_t record, int32_t maxLength) {
  std::u16string_view result;
  mIsNull = !Evaluate(record, maxLength, result);
  if (mIsNull) return String();
  return FirstUnitsOf(result, maxLength);
}

bool StringFunctionNode::ViewString(uint32_t record, std::u16string_view& result) {
  mIsNull = !Evaluate(record, -1, result);
  return !mIsNull;
}

void StringFunctionNode::TakeStringKindOfFirst() {
  mStringKind = mArgCount != 0 ? mArgs[0]->get_StringKind() : kStringKind_Variable;
  mStringLength = 0;
}

bool StringFunctionNode::IsConstantArg(uint32_t position) const {
  return position >= 1 && position <= mArgCount &&
         mArgs[position - 1]->get_Stability() == kStability_Constant;
}

}  // namespace tqr
