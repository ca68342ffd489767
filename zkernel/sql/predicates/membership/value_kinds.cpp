#include "zkernel/sql/predicates/membership/value_kinds.h"

#include <typeinfo>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/constants/enode_enum.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/functions/base/result_bases.h"
#include "zkernel/sql/functions/numeric/arithmetic.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/comparison/number_operands.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr {

namespace {

bool IsNumberLiteralType(std::type_info const& type) {
  return type == typeid(ENode_Int) || type == typeid(ENode_UInt) || type == typeid(ENode_Double) ||
         type == typeid(ENode_Money);
}

}  // namespace

bool IsLiteralNode(I_ENode const& node) {
  if (node.get_Stability() != kStability_Constant || node.get_IsIndirect()) return false;
  std::type_info const& type = typeid(node);
  // -7 is built as the minus over 7: a number written with its sign.
  if (type == typeid(ENode_Func_Neg)) {
    I_ENode const* operand = node.get_ArgCount() == 1 ? node.get_Arg(1) : nullptr;
    return operand && (IsNumberLiteralType(typeid(*operand)) || typeid(*operand) == typeid(ENode_Func_Neg)) &&
           IsLiteralNode(*operand);
  }
  return IsNumberLiteralType(type) || type == typeid(ENode_Str) || type == typeid(ENode_Str_UTF8) ||
         type == typeid(ENode_HexStr) || type == typeid(ENode_Date) || type == typeid(ENode_Time) ||
         type == typeid(ENode_DateTime) || type == typeid(ENode_Enum) || type == typeid(ENode_Null);
}

bool HoldsNoChangingNode(I_ENode& node) {
  if (node.get_IsIndirect()) return false;
  if (dynamic_cast<ENode_Const const*>(&node) && !IsLiteralNode(node)) return false;
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i)
    if (I_ENode* arg = node.get_Arg(i); arg && !HoldsNoChangingNode(*arg)) return false;
  return true;
}

bool HasSteadyKinds(I_ENode& node) {
  return node.get_ResultType() != I_ENode::kResult_VARIANT && HoldsNoChangingNode(node);
}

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

ValueKind CalendarKind(std::span<I_ENode* const> operands) {
  bool calendar = false;
  bool time = false;
  for (I_ENode* operand : operands) {
    switch (operand ? operand->get_ResultType() : I_ENode::kResult_NULL) {
      case I_ENode::kResult_TIME:
        time = true;
        [[fallthrough]];
      case I_ENode::kResult_DATE:
      case I_ENode::kResult_DATETIME:
        calendar = true;
        break;
      case I_ENode::kResult_STRING:
        break;
      default:
        return ValueKind::kNone;
    }
  }
  if (!calendar) return ValueKind::kNone;
  return time ? ValueKind::kTime : ValueKind::kDateTime;
}

ValueKind BytesKind(ValueKind kind, std::span<I_ENode* const> operands) {
  if (kind != ValueKind::kString || operands.empty()) return kind;
  for (I_ENode* operand : operands)
    if (!operand || !HoldsRawBytes(*operand)) return kind;
  return ValueKind::kBytes;
}

ValueKind RefuseBytesAsNumbers(ValueKind kind, std::span<I_ENode* const> operands) {
  if (kind != ValueKind::kInteger && kind != ValueKind::kDouble) return kind;
  for (I_ENode* operand : operands)
    if (operand && HoldsBytesWithoutNumber(*operand)) throw zsql::xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
  return kind;
}

smart_ptr<I_Type_Enumerated> EnumerationOf(I_ENode& node) {
  if (node.get_ResultType() != I_ENode::kResult_ENUM) return nullptr;
  smart_ptr<I_Type> const type = node.get_UserType();
  return smart_ptr<I_Type_Enumerated>(
      type ? static_cast<I_Type_Enumerated*>(type->QueryInterface(I_Type_Enumerated::kInterfaceId))
           : nullptr);
}

bool PairOperand::HoldsRawBytes() {
  if (!mRawBytes) mRawBytes = tqr::HoldsRawBytes(mNode);
  return *mRawBytes;
}

bool PairOperand::HoldsBytesWithoutNumber() {
  if (!mBytesWithoutNumber) mBytesWithoutNumber = tqr::HoldsBytesWithoutNumber(mNode);
  return *mBytesWithoutNumber;
}

smart_ptr<I_Type_Enumerated> const& PairOperand::get_Enumeration() {
  if (!mEnumeration) mEnumeration = EnumerationOf(mNode);
  return *mEnumeration;
}

PairOperand::PairOperand(I_ENode& node, uint32_t record)
    : mNode(node),
      mType(HeldComparedType(node, node.get_ResultType(), record)),
      mVariant(node.get_ResultType() == I_ENode::kResult_VARIANT) {}

PairKind PairKindOf(I_ENode& left, I_ENode& right, uint32_t const* record) {
  if (record) {
    PairOperand operand(left, *record);
    return PairKindOf(operand, right, record);
  }
  PairOperand operand(left);
  return PairKindOf(operand, right);
}

namespace {

// The pair's kind with the right operand taken as of `rightType`.
PairKind PairKindOfTypes(PairOperand& left, I_ENode& right, I_ENode::ResultType rightType) {
  PairKind kind;
  switch (GetCmpKind(left.get_Type(), rightType)) {
    case kCmp_Int:
      kind.mKind = ValueKind::kInteger;
      break;
    case kCmp_Double:
    case kCmp_Money:
      // As = refuses the pair.
      if (left.HoldsBytesWithoutNumber() || HoldsBytesWithoutNumber(right))
        throw zsql::xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
      // MONEY asked first: the amounts' test asks casts.
      kind.mKind = (left.get_Type() == I_ENode::kResult_MONEY || rightType == I_ENode::kResult_MONEY) &&
                           ReadsAsAmountOrText(left.get_Node()) && ReadsAsAmountOrText(right)
                       ? ValueKind::kAmount
                       : ValueKind::kDouble;
      break;
    case kCmp_Str:
      kind.mKind = left.HoldsRawBytes() && HoldsRawBytes(right) ? ValueKind::kBytes : ValueKind::kString;
      break;
    case kCmp_DateTime:
      kind.mKind = left.get_Type() == I_ENode::kResult_TIME || rightType == I_ENode::kResult_TIME
                       ? ValueKind::kTime
                       : ValueKind::kDateTime;
      break;
    case kCmp_Enum:
      kind.mKind = ValueKind::kEnum;
      kind.mItems = left.get_Enumeration();
      if (!kind.mItems) kind.mItems = EnumerationOf(right);
      break;
    case kCmp_Array:
    case kCmp_None:
      break;
  }
  return kind;
}

}  // namespace

PairKind PairKindOf(PairOperand& left, I_ENode& right, uint32_t const* record) {
  I_ENode::ResultType const ownType = right.get_ResultType();
  I_ENode::ResultType const rightType = record ? HeldComparedType(right, ownType, *record) : ownType;
  PairKind kind = PairKindOfTypes(left, right, rightType);
  // A variant's value is read by its getters alone, as = reads it.
  bool const variant = left.get_IsVariant() || (record && ownType == I_ENode::kResult_VARIANT);
  if (variant && (MeetsDates(left.get_Type(), rightType)
                      ? !ComparesHeldDates(left.get_Type(), rightType)
                      : kind.mKind != ValueKind::kInteger && kind.mKind != ValueKind::kDouble &&
                            kind.mKind != ValueKind::kAmount && kind.mKind != ValueKind::kString))
    return PairKind{};
  return kind;
}

KindValue ReadInKind(I_ENode& node, uint32_t record, PairKind const& kind) {
  if (kind.mKind != ValueKind::kEnum) return ReadInKind(node, record, kind.mKind);
  KindValue value;
  value.mInteger = GetEnumOperand(node, kind.mItems.get(), record);
  value.mIsNull = node.get_IsNull();
  return value;
}

KindValue ReadInKind(I_ENode& node, uint32_t record, ValueKind kind) {
  KindValue value;
  switch (kind) {
    case ValueKind::kInteger:
      value.mInteger = node.get_LLong(record);
      value.mUnsigned = IsUnsigned64(node);
      break;
    case ValueKind::kDouble:
      ReadNumberOperand(node, record, value.mNumber);
      value.mIsNull = value.mNumber.mIsNull;
      return value;
    case ValueKind::kAmount: {
      bool exact = true;
      value.mAmount = WideAmountOrTextOf(node, record, exact);
      if (!exact) {
        value.mReal = true;
        value.mDouble = node.get_Double(record);
      }
      break;
    }
    case ValueKind::kString:
      value.mString = node.get_String(record, -1);
      break;
    case ValueKind::kDateTime:
    case ValueKind::kTime:
      value.mInteger = static_cast<int64_t>(GetDateTimeOperand(node, record, kind == ValueKind::kTime));
      break;
    case ValueKind::kBytes: {
      // Scratch in UTF-16 units, so that a field can write its bytes there.
      std::vector<char16_t> scratch(RawBytesCapacity(node) / 2 + 1);
      ByteRun const run = ReadRawBytes(node, record, reinterpret_cast<uint8_t*>(scratch.data()));
      value.mIsNull = run.mIsNull;
      if (!run.mIsNull && run.mSize > 0) value.mBytes.assign(run.mData, run.mData + run.mSize);
      return value;
    }
    case ValueKind::kEnum:
      return ReadInKind(node, record, PairKind{kind, nullptr});
    case ValueKind::kNone:
      return value;
  }
  value.mIsNull = node.get_IsNull();
  return value;
}

std::partial_ordering CompareInKind(KindValue const& left, KindValue const& right, ValueKind kind) {
  switch (kind) {
    case ValueKind::kInteger:
      return OrderOfIntegers(left.mInteger, left.mUnsigned, right.mInteger, right.mUnsigned) <=> 0;
    case ValueKind::kDouble:
      return OrderOfNumberOperands(left.mNumber, right.mNumber);
    case ValueKind::kAmount:
      if (left.mReal || right.mReal)
        return (left.mReal ? left.mDouble : RealOfWideAmount(left.mAmount)) <=>
               (right.mReal ? right.mDouble : RealOfWideAmount(right.mAmount));
      return left.mAmount <=> right.mAmount;
    case ValueKind::kDateTime:
    case ValueKind::kTime:
      return left.mInteger <=> right.mInteger;
    case ValueKind::kEnum:
      return static_cast<uint32_t>(left.mInteger) <=> static_cast<uint32_t>(right.mInteger);
    case ValueKind::kString:
      return left.mString.compare(right.mString) <=> 0;
    case ValueKind::kBytes:
      return CompareRawBytes({left.mBytes.data(), static_cast<uint32_t>(left.mBytes.size()), false},
                             {right.mBytes.data(), static_cast<uint32_t>(right.mBytes.size()), false}) <=> 0;
    case ValueKind::kNone:
      break;
  }
  return std::partial_ordering::unordered;
}

}  // namespace tqr
