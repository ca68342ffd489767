#include "zkernel/predicates/membership/value_kinds.h"

namespace tqr {

ValueKind ValueKindOf(I_ENode::ResultType type) {
  switch (type) {
    case I_ENode::kResult_INT:
      return ValueKind::kInteger;
    case I_ENode::kResult_DOUBLE:
    case I_ENode::kResult_MONEY:
      return ValueKind::kDouble;
    case I_ENode::kResult_STRING:
      return ValueKind::kString;
    default:
      return ValueKind::kNone;
  }
}

ValueKind WidenKind(ValueKind kind, I_ENode::ResultType other) {
  bool const fractional = other == I_ENode::kResult_DOUBLE || other == I_ENode::kResult_MONEY;
  return kind == ValueKind::kInteger && fractional ? ValueKind::kDouble : kind;
}

KindValue ReadInKind(I_ENode& node, uint32_t record, ValueKind kind) {
  KindValue value;
  switch (kind) {
    case ValueKind::kInteger:
      value.mInteger = node.get_LLong(record);
      break;
    case ValueKind::kDouble:
      value.mDouble = node.get_Double(record);
      break;
    case ValueKind::kString:
      value.mString = node.get_String(record, -1);
      break;
    case ValueKind::kNone:
      return value;
  }
  value.mIsNull = node.get_IsNull();
  return value;
}

std::partial_ordering CompareInKind(KindValue const& left, KindValue const& right, ValueKind kind) {
  switch (kind) {
    case ValueKind::kInteger:
      return left.mInteger <=> right.mInteger;
    case ValueKind::kDouble:
      return left.mDouble <=> right.mDouble;
    case ValueKind::kString:
      return left.mString.compare(right.mString) <=> 0;
    case ValueKind::kNone:
      break;
  }
  return std::partial_ordering::unordered;
}

}  // namespace tqr
