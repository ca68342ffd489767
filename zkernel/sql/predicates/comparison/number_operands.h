// An operand of a comparison of reals as the number it stands for. An
// integer keeps its 64 bits and a real its double, so that an integer and a
// real meet exactly (OrderOfIntegerAndReal: as doubles 2^53 + 1 would equal
// 2^53.0, which 2^53 equals too); any other operand (a text, an amount, a
// real of a text) is its double, and a pair with one compares as doubles. A
// VARIANT stands for the value it holds in the record, which it is asked
// for once: an integer or a real held there meets the other side as that
// type's operand would.
#pragma once

#include <compare>
#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zshared/values/numeric/integer_beside_real.h"

namespace tqr {

struct NumberOperand {
  bool mIsNull = true;
  // mInteger is the number, its bits unsigned 64-bit where mUnsigned.
  bool mWhole = false;
  // mDouble is a real's own value, not a text's or an amount's.
  bool mReal = false;
  bool mUnsigned = false;
  int64_t mInteger = 0;
  // The number as a double, for a whole one too.
  double mDouble = 0;

  // Of another kind than whole or real: met as a double.
  bool IsLoose() const { return !mWhole && !mReal; }

  void TakeWhole(int64_t bits, bool isUnsigned) {
    mWhole = true;
    mInteger = bits;
    mUnsigned = isUnsigned;
    mDouble = isUnsigned ? static_cast<double>(static_cast<uint64_t>(bits)) : static_cast<double>(bits);
  }
};

// A VARIANT's operand (ReadNumberOperand), into a number as made.
void ReadHeldNumberOperand(I_ENode& node, uint32_t record, NumberOperand& number);
// The same from the node's value of the record already read (get_Variant)
// and its null mark, so that a caller that asked what it holds reads it no
// second time.
void TakeHeldNumberOperand(I_ENode& node, uint32_t record, I_Value const* variant, bool isNull,
                           NumberOperand& number);

// Into a number as made, so that IN and BETWEEN, which read their tested
// value so at every row, read it in place.
[[gnu::always_inline]] inline void ReadNumberOperand(I_ENode& node, uint32_t record, NumberOperand& number) {
  switch (node.get_ResultType()) {
    case I_ENode::kResult_INT: {
      // Read once, as itself: a second read could advance a sequence. Its
      // sign is asked after the read, as a variable's follows its value.
      int64_t const bits = node.get_LLong(record);
      number.TakeWhole(bits, IsUnsigned64(node));
      break;
    }
    case I_ENode::kResult_DOUBLE:
      number.mReal = true;
      number.mDouble = node.get_Double(record);
      break;
    case I_ENode::kResult_VARIANT:
      ReadHeldNumberOperand(node, record, number);
      return;
    default:
      number.mDouble = node.get_Double(record);
      break;
  }
  number.mIsNull = node.get_IsNull();
}

inline NumberOperand ReadNumberOperand(I_ENode& node, uint32_t record) {
  NumberOperand number;
  ReadNumberOperand(node, record, number);
  return number;
}

// Two operands that are not NULL; a NaN is unordered with everything.
[[gnu::always_inline]] inline std::partial_ordering OrderOfNumberOperands(NumberOperand const& left,
                                                                          NumberOperand const& right) {
  if (left.mWhole && right.mWhole)
    return OrderOfIntegers(left.mInteger, left.mUnsigned, right.mInteger, right.mUnsigned) <=> 0;
  if (left.mWhole && right.mReal) return OrderOfIntegerAndReal(left.mInteger, left.mUnsigned, right.mDouble);
  if (left.mReal && right.mWhole)
    return 0 <=> OrderOfIntegerAndReal(right.mInteger, right.mUnsigned, left.mDouble);
  return left.mDouble <=> right.mDouble;
}

}  // namespace tqr
