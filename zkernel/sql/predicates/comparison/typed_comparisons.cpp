#include "zkernel/sql/predicates/comparison/typed_comparisons.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>
#include <string>
#include <type_traits>

#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/predicates/comparison/number_operands.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/date/date_format.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/datetime/datetime_text.h"
#include "zshared/values/enums/enum_functions.h"
#include "zshared/values/numeric/integer_beside_real.h"
#include "zshared/values/time/time_text.h"

namespace tqr {

namespace {

template <class T>
int32_t OrderOf(T left, T right) {
  if (left < right) return kOrder_Less;
  return right < left ? kOrder_Greater : kOrder_Equal;
}

template <class T>
CmpResult ResultOf(T left, T right) {
  if (left > right) return kCmpResult_LeftGreater;
  return left < right ? kCmpResult_LeftLess : kCmpResult_Equal;
}

// The three-way result of two read values with their NULL marks: NULL sorts
// after every value.
template <class T>
CmpResult ResultWithNulls(T left, bool leftNull, T right, bool rightNull) {
  if (leftNull) return rightNull ? kCmpResult_Equal : kCmpResult_LeftGreater;
  if (rightNull) return kCmpResult_LeftLess;
  return ResultOf(left, right);
}

// The frame of the scalar kinds: the left operand is read first and, when it
// is NULL, the right one is not read.
template <class Read, class Order = decltype(&OrderOf<int64_t>)>
int32_t OrderOperands(CmpOperands const& operands, bool& isNull, Read read, Order order = nullptr) {
  auto const left = read(operands.mLeft);
  if (operands.mLeft.get_IsNull()) {
    isNull = true;
    return kOrder_Equal;
  }
  auto const right = read(operands.mRight);
  if (operands.mRight.get_IsNull()) {
    isNull = true;
    return kOrder_Equal;
  }
  if constexpr (std::is_pointer_v<Order>) {
    return OrderOf(left, right);
  } else {
    return order(left, right);
  }
}

smart_ptr<I_Type_Enumerated> EnumTypeOf(I_ENode& node) {
  smart_ptr<I_Type> const type = node.get_UserType();
  if (!type) return nullptr;
  return smart_ptr<I_Type_Enumerated>(
      static_cast<I_Type_Enumerated*>(type->QueryInterface(I_Type_Enumerated::kInterfaceId)));
}

bool IsNoMemberText(String const& text) {
  return text.isEmpty() || text == String(u"0");
}

// An array value's items, or null for NULL and for a value that is no array.
I_ValueArray* ItemsOf(smart_ptr<I_Value> const& value) {
  if (!value || value->get_IsNull()) return nullptr;
  return static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray));
}

smart_ptr<I_ENode> ItemNode(I_ValueArray const& items, uint32_t position) {
  smart_ptr<I_Value> item = items.get_ValueAt(position);
  if (!item) return smart_ptr<I_ENode>(new ENode_Null());
  return MakeConstNodeFromValue(std::move(item));
}

// The current database's date format; without a database the locale's.
DTFormat const& CurrentDateFormat() {
  static DTFormat const kLocaleFormat = MakeLocaleDTFormat();
  I_Database* database = GetCurrentDb();
  DTFormat const* format = database ? database->get_DTFormat() : nullptr;
  return format ? *format : kLocaleFormat;
}

// A VARIANT holding a date, a time or a date-time as GetDateTimeOperand
// reads that type; read once, as its value may come from a subquery.
uint64_t HeldDateTimeOperand(I_ENode& node, uint32_t record) {
  smart_ptr<I_Value> const variant = node.get_Variant(record);
  auto const* held =
      variant ? static_cast<I_ValueVariant const*>(variant->QueryInterface(kIID_ValueVariant)) : nullptr;
  smart_ptr<I_Value> const value = held && !node.get_IsNull() ? held->get_VariantValue() : nullptr;
  if (!value || value->get_IsNull()) return 0;
  return PackedDateTimeOf(*value).value_or(0);
}

}  // namespace

std::optional<uint64_t> PackedDateTimeOf(I_Value const& value) {
  switch (value.get_Type()) {
    case kTypeDate:
      return static_cast<uint64_t>(static_cast<uint32_t>(value.get_Long())) << 32;
    case kTypeTime:
      return static_cast<uint32_t>(value.get_Long());
    case kTypeDateTime:
      return static_cast<uint64_t>(value.get_LLong());
    default:
      return std::nullopt;
  }
}

I_Collator* CollatorOf(I_Localizable* locale) {
  return locale ? locale->get_Collator() : nullptr;
}

// ---- operand readers

uint64_t GetDateTimeOperand(I_ENode& node, uint32_t record) {
  return GetDateTimeOperand(node, record, false);
}

uint64_t DateTimeOfText(String const& text, bool textAsTime) {
  if (textAsTime) {
    TimeEncoded time;
    Convert_str_time_uu_aux(text.c_str(), text.c_str() + text.length(), &CurrentDateFormat(), time);
    return time.encoded;
  }
  DateTimeEncoded value;
  Convert_str_datetime_uu_aux(text.c_str(), text.c_str() + text.length(), &CurrentDateFormat(), value);
  return static_cast<uint64_t>(value.encoded);
}

uint64_t GetDateTimeOperand(I_ENode& node, uint32_t record, bool textAsTime) {
  switch (node.get_ResultType()) {
    case I_ENode::kResult_STRING: {
      String const text = node.get_String(record, -1);
      if (node.get_IsNull()) return 0;
      return DateTimeOfText(text, textAsTime);
    }
    case I_ENode::kResult_DATETIME:
      return static_cast<uint64_t>(node.get_LLong(record));
    case I_ENode::kResult_DATE:
      return static_cast<uint64_t>(static_cast<uint32_t>(node.get_LLong(record))) << 32;
    case I_ENode::kResult_TIME:
      return static_cast<uint32_t>(node.get_LLong(record));
    case I_ENode::kResult_VARIANT:
      return HeldDateTimeOperand(node, record);
    default:
      return 0;
  }
}

uint32_t GetEnumOperand(I_ENode& node, I_Type_Enumerated* type, uint32_t record) {
  if (node.get_ResultType() == I_ENode::kResult_STRING) {
    String const text = node.get_String(record, -1);
    if (node.get_IsNull()) return 0;
    if (!type) {
      if (IsNoMemberText(text)) return 0;
      // Without a type no text names a member.
      throw xValueError(ERR_ENUM_VALUE_INVALID, text);
    }
    return GetEnumValueAsInt(text, smart_ptr<I_Type_Enumerated>(type));
  }
  int32_t const value = node.get_Long(record);
  if (node.get_IsNull()) return 0;
  auto const member = static_cast<uint16_t>(value & 0xFFFF);
  if (type) {
    CheckValue(member, smart_ptr<I_Type_Enumerated>(type));
  } else if (member != 0) {
    throw xValueError(ERR_ENUM_VALUE_INVALID, String(std::to_string(value).c_str()));
  }
  return static_cast<uint32_t>(value);
}

CmpResult CompareEnumOperands(I_ENode& left, I_ENode& right, I_Type_Enumerated* type, uint32_t record) {
  uint32_t const a = GetEnumOperand(left, type, record);
  bool const leftNull = left.get_IsNull();
  uint32_t const b = GetEnumOperand(right, type, record);
  return ResultWithNulls(a, leftNull, b, right.get_IsNull());
}

CmpResult CompareArrayItems(I_ENode& leftItem, I_ENode& rightItem, uint32_t record,
                            I_ENode::ResultType itemType) {
  switch (itemType) {
    case I_ENode::kResult_INT: {
      int64_t const a = leftItem.get_LLong(record);
      bool const leftNull = leftItem.get_IsNull();
      int64_t const b = rightItem.get_LLong(record);
      bool const rightNull = rightItem.get_IsNull();
      if (leftNull || rightNull) return ResultWithNulls(0, leftNull, 0, rightNull);
      int32_t const order = OrderOfIntegers(a, IsUnsigned64(leftItem), b, IsUnsigned64(rightItem));
      if (order == kOrder_Equal) return kCmpResult_Equal;
      return order == kOrder_Less ? kCmpResult_LeftLess : kCmpResult_LeftGreater;
    }
    case I_ENode::kResult_DOUBLE:
    case I_ENode::kResult_MONEY: {
      double const a = leftItem.get_Double(record);
      bool const leftNull = leftItem.get_IsNull();
      double const b = rightItem.get_Double(record);
      return ResultWithNulls(a, leftNull, b, rightItem.get_IsNull());
    }
    case I_ENode::kResult_STRING: {
      String const a = leftItem.get_String(record, -1);
      bool const leftNull = leftItem.get_IsNull();
      String const b = rightItem.get_String(record, -1);
      bool const rightNull = rightItem.get_IsNull();
      if (leftNull || rightNull) return ResultWithNulls(0, leftNull, 0, rightNull);
      return ResultOf(a.compare(b), 0);
    }
    case I_ENode::kResult_DATETIME: {
      auto const a = static_cast<int64_t>(GetDateTimeOperand(leftItem, record));
      bool const leftNull = leftItem.get_IsNull();
      auto const b = static_cast<int64_t>(GetDateTimeOperand(rightItem, record));
      return ResultWithNulls(a, leftNull, b, rightItem.get_IsNull());
    }
    case I_ENode::kResult_ENUM: {
      smart_ptr<I_Type_Enumerated> type = EnumTypeOf(leftItem);
      if (!type) type = EnumTypeOf(rightItem);
      return CompareEnumOperands(leftItem, rightItem, type.get(), record);
    }
    case I_ENode::kResult_NULL:
    case I_ENode::kResult_DATE:
    case I_ENode::kResult_TIME:
    case I_ENode::kResult_POINTER:
    case I_ENode::kResult_ARRAY:
    case I_ENode::kResult_VARIANT:
      return kCmpResult_NotComparable;
  }
  return kCmpResult_Equal;
}

// ---- the ways of comparing

int32_t OrderOfIntegers(int64_t left, bool leftUnsigned, int64_t right, bool rightUnsigned) {
  if (leftUnsigned == rightUnsigned) {
    if (leftUnsigned) return OrderOf(static_cast<uint64_t>(left), static_cast<uint64_t>(right));
    return OrderOf(left, right);
  }
  // A negative signed number is below every unsigned one; otherwise both fit
  // the unsigned range.
  if (!leftUnsigned && left < 0) return kOrder_Less;
  if (!rightUnsigned && right < 0) return kOrder_Greater;
  return OrderOf(static_cast<uint64_t>(left), static_cast<uint64_t>(right));
}

int32_t CmpInt::Order(CmpOperands const& operands, bool& isNull) {
  return OrderOperands(
      operands, isNull, [&](I_ENode& node) { return node.get_LLong(operands.mRecord); },
      [&](int64_t left, int64_t right) {
        // Bits that read as no negative number order the same signed or
        // unsigned: the operands' kinds are asked only for the others.
        if (left >= 0 && right >= 0) return OrderOf(left, right);
        return OrderOfIntegers(left, IsUnsigned64(operands.mLeft), right, IsUnsigned64(operands.mRight));
      });
}

namespace {

// One operand INT, the other DOUBLE; the left one is read first, as always.
int32_t OrderOfWholeBesideReal(CmpOperands const& operands, bool& isNull, bool leftWhole) {
  I_ENode& whole = leftWhole ? operands.mLeft : operands.mRight;
  I_ENode& real = leftWhole ? operands.mRight : operands.mLeft;
  int64_t bits = 0;
  double number = 0;
  auto readNull = [&](I_ENode& node) {
    if (&node == &whole)
      bits = whole.get_LLong(operands.mRecord);
    else
      number = real.get_Double(operands.mRecord);
    return node.get_IsNull();
  };
  if (readNull(operands.mLeft) || readNull(operands.mRight)) {
    isNull = true;
    return kOrder_Equal;
  }
  std::partial_ordering order = OrderOfIntegerAndReal(bits, IsUnsigned64(whole), number);
  if (!leftWhole) order = 0 <=> order;
  if (order == std::partial_ordering::unordered) return kOrder_Unordered;
  if (order < 0) return kOrder_Less;
  return order > 0 ? kOrder_Greater : kOrder_Equal;
}

// Both operands as the numbers they stand for, a VARIANT as the one it
// holds; the left one is read first, as always.
int32_t OrderOfNumbers(CmpOperands const& operands, bool& isNull) {
  NumberOperand const left = ReadNumberOperand(operands.mLeft, operands.mRecord);
  if (left.mIsNull) {
    isNull = true;
    return kOrder_Equal;
  }
  NumberOperand const right = ReadNumberOperand(operands.mRight, operands.mRecord);
  if (right.mIsNull) {
    isNull = true;
    return kOrder_Equal;
  }
  std::partial_ordering const order = OrderOfNumberOperands(left, right);
  if (order == std::partial_ordering::unordered) return kOrder_Unordered;
  if (order < 0) return kOrder_Less;
  return order > 0 ? kOrder_Greater : kOrder_Equal;
}

// The pairs of CmpDouble other than two DOUBLEs: amounts, a whole number
// beside a real, and a VARIANT, whose held number meets the other side as
// that number's own type would; nothing for a pair that compares as doubles.
[[gnu::noinline]] std::optional<int32_t> OrderOfOtherReals(CmpOperands const& operands, bool& isNull,
                                                           I_ENode::ResultType leftType) {
  // Amounts, whole numbers and plain decimal texts compare on the amounts'
  // ten-thousandths: two amounts above 2^53 of them can be one double. A
  // whole number beyond the amounts' range still compares, as the 128-bit
  // count it would be; a text of another form compares as a real. The type
  // tests first, as the amounts' ask casts.
  I_ENode::ResultType const rightType = operands.mRight.get_ResultType();
  if ((leftType == I_ENode::kResult_MONEY || rightType == I_ENode::kResult_MONEY) &&
      ReadsAsAmountOrText(operands.mLeft) && ReadsAsAmountOrText(operands.mRight)) {
    bool exact = true;
    int32_t const order = OrderOperands(
        operands, isNull, [&](I_ENode& node) { return WideAmountOrTextOf(node, operands.mRecord, exact); });
    if (isNull || exact) return order;
  }
  // A whole number beside a real meets it exactly: as doubles 2^53 + 1
  // would equal 2^53.0, which 2^53 equals too. The plain pair reads its
  // operands by their known types, a VARIANT by the value each row holds.
  if ((leftType == I_ENode::kResult_INT && rightType == I_ENode::kResult_DOUBLE) ||
      (leftType == I_ENode::kResult_DOUBLE && rightType == I_ENode::kResult_INT))
    return OrderOfWholeBesideReal(operands, isNull, leftType == I_ENode::kResult_INT);
  if (leftType == I_ENode::kResult_VARIANT || rightType == I_ENode::kResult_VARIANT)
    return OrderOfNumbers(operands, isNull);
  return std::nullopt;
}

}  // namespace

int32_t CmpDouble::Order(CmpOperands const& operands, bool& isNull) {
  // Every comparison of reals of every row comes here: two DOUBLE operands
  // take the plain way after two tests, no more than the MONEY test took.
  I_ENode::ResultType const leftType = operands.mLeft.get_ResultType();
  if (leftType != I_ENode::kResult_DOUBLE || operands.mRight.get_ResultType() != I_ENode::kResult_DOUBLE)
      [[unlikely]] {
    if (std::optional<int32_t> const order = OrderOfOtherReals(operands, isNull, leftType)) return *order;
  }
  return OrderOperands(
      operands, isNull, [&](I_ENode& node) { return node.get_Double(operands.mRecord); },
      [](double left, double right) {
        return std::isnan(left) || std::isnan(right) ? int32_t{kOrder_Unordered} : OrderOf(left, right);
      });
}

int32_t CmpDateTime::Order(CmpOperands const& operands, bool& isNull) {
  // A text beside a time of day is a time too; read as a date-time it would
  // not parse ('12:30') or would carry a date the time has not.
  bool const textAsTime = operands.mLeft.get_ResultType() == I_ENode::kResult_TIME ||
                          operands.mRight.get_ResultType() == I_ENode::kResult_TIME;
  return OrderOperands(operands, isNull, [&](I_ENode& node) {
    return static_cast<int64_t>(GetDateTimeOperand(node, operands.mRecord, textAsTime));
  });
}

CmpEnum::CmpEnum(I_ENode& left, I_ENode& right) : mEnumType(EnumTypeOf(left)) {
  if (!mEnumType) mEnumType = EnumTypeOf(right);
}

int32_t CmpEnum::Order(CmpOperands const& operands, bool& isNull) {
  return OrderOperands(operands, isNull, [&](I_ENode& node) {
    return GetEnumOperand(node, mEnumType.get(), operands.mRecord);
  });
}

int32_t CmpArray::Order(CmpOperands const& operands, bool& isNull) {
  smart_ptr<I_Value> const leftValue = operands.mLeft.get_Array(operands.mRecord);
  I_ValueArray* const left = ItemsOf(leftValue);
  if (!left || operands.mLeft.get_IsNull()) {
    isNull = true;
    return kOrder_Equal;
  }
  smart_ptr<I_Value> const rightValue = operands.mRight.get_Array(operands.mRecord);
  I_ValueArray* const right = ItemsOf(rightValue);
  if (!right || operands.mRight.get_IsNull()) {
    isNull = true;
    return kOrder_Equal;
  }
  uint32_t const leftCount = left->get_DimSize();
  uint32_t const rightCount = right->get_DimSize();
  if (operands.mEquality && leftCount != rightCount) return kOrder_Greater;
  I_ENode::ResultType const itemType = operands.mLeft.get_ElementResultType();
  uint32_t const common = std::min(leftCount, rightCount);
  for (uint32_t position = 1; position <= common; ++position) {
    smart_ptr<I_ENode> const a = ItemNode(*left, position);
    smart_ptr<I_ENode> const b = ItemNode(*right, position);
    switch (CompareArrayItems(*a, *b, operands.mRecord, itemType)) {
      case kCmpResult_Equal:
        continue;
      case kCmpResult_LeftGreater:
        return kOrder_Greater;
      case kCmpResult_LeftLess:
        return kOrder_Less;
      case kCmpResult_NotComparable:
        isNull = true;
        return kOrder_Equal;
    }
  }
  return OrderOf(leftCount, rightCount);
}

// ---- string operands

char16_t* ENode_Pred_CmpOp_strdata_val_Policy::Buffer::Settle(int32_t bound) {
  auto const units = static_cast<size_t>(std::max(bound, 0)) + 1;
  if (units <= mInline.size()) return mInline.data();
  if (mHeapCapacity < units) {
    mHeap = std::make_unique<char16_t[]>(units);
    mHeapCapacity = units;
  }
  return mHeap.get();
}

ENode_Pred_CmpOp_strdata_val_Policy::Outcome ENode_Pred_CmpOp_strdata_val_Policy::CompareBytes(
    I_ENode& left, I_ENode& right, uint32_t record) {
  // The text buffers hold the copies: bound units give room for 2 * bound + 2 bytes.
  auto const settleBytes = [](Buffer& buffer, uint32_t bytes) {
    auto const units = static_cast<int32_t>(std::min<uint32_t>(bytes / 2 + 1, INT32_MAX - 1));
    return reinterpret_cast<uint8_t*>(buffer.Settle(units));
  };
  uint8_t* const leftScratch = settleBytes(mLeft, RawBytesCapacity(left));
  uint8_t* const rightScratch = settleBytes(mRight, RawBytesCapacity(right));
  ByteRun const leftBytes = ReadRawBytes(left, record, leftScratch);
  if (leftBytes.mIsNull) return {0, true};
  ByteRun const rightBytes = ReadRawBytes(right, record, rightScratch);
  if (rightBytes.mIsNull) return {0, true};
  return {CompareRawBytes(leftBytes, rightBytes), false};
}

ENode_Pred_CmpOp_strdata_val_Policy::Outcome ENode_Pred_CmpOp_strdata_val_Policy::Compare(
    I_ENode& left, I_ENode& right, uint32_t record, I_Collator* collator) {
  if (HoldsRawBytes(left) && HoldsRawBytes(right)) return CompareBytes(left, right, record);
  int32_t const leftBound = std::max(left.get_MaxStringLength(record), 0);
  int32_t const rightBound = std::max(right.get_MaxStringLength(record), 0);
  char16_t* const leftUnits = mLeft.Settle(leftBound);
  char16_t* const rightUnits = mRight.Settle(rightBound);

  char16_t* const leftEnd = left.CopyString(record, leftUnits, leftBound);
  if (left.get_IsNull()) return {0, true};
  char16_t* const rightEnd = right.CopyString(record, rightUnits, rightBound);
  if (right.get_IsNull()) return {0, true};
  auto const leftLength = static_cast<int32_t>(leftEnd ? leftEnd - leftUnits : 0);
  auto const rightLength = static_cast<int32_t>(rightEnd ? rightEnd - rightUnits : 0);
  return {pzu_strcoll_uu(leftUnits, leftLength, rightUnits, rightLength, collator), false};
}

}  // namespace tqr
