// The evaluation forms as values, so that a conditional states once
// which operand it returns and then reads it in whatever form it was asked
// for: each form reads a node (Read) and says what an empty result is
// (Nothing).
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/functions/conditional/byte_results.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::conditional {

struct LongForm {
  uint32_t mRecord;
  int32_t Read(I_ENode& node) const { return node.get_Long(mRecord); }
  static int32_t Nothing() { return 0; }
};

// A signed result (mSigned) cannot hold an unsigned 64-bit number above
// 2^63 that a branch gives: that is an overflow, not a negative number. A
// VARIANT result tells in mHeldUnsigned whether the number read is one.
struct LLongForm {
  uint32_t mRecord;
  bool mSigned = false;
  bool* mHeldUnsigned = nullptr;
  int64_t Read(I_ENode& node) const {
    int64_t const value = node.get_LLong(mRecord);
    if (mHeldUnsigned) *mHeldUnsigned = !node.get_IsNull() && IsUnsigned64(node);
    if (mSigned && value < 0 && !node.get_IsNull() && IsUnsigned64(node))
      throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
    return value;
  }
  static int64_t Nothing() { return 0; }
};

// The integer form of a conditional's result: a signed one refuses an
// unsigned number above 2^63 - 1; a VARIANT holds either, and tells which
// in `heldUnsigned` (HeldUnsignedNode).
inline LLongForm IntegerFormOf(I_ENode const& node, uint32_t record, bool& heldUnsigned) {
  heldUnsigned = false;
  if (node.get_ResultType() == I_ENode::kResult_VARIANT) return LLongForm{record, false, &heldUnsigned};
  return LLongForm{record, !IsUnsigned64(node)};
}

struct DoubleForm {
  uint32_t mRecord;
  double Read(I_ENode& node) const { return node.get_Double(mRecord); }
  static double Nothing() { return 0.0; }
};

// A MONEY result as its ten-thousandths (AmountOf), which a double would
// round above about 9.0e11.
struct AmountForm {
  uint32_t mRecord;
  int64_t Read(I_ENode& node) const { return AmountOf(node, mRecord); }
  static int64_t Nothing() { return 0; }
};

struct CharsForm {
  uint32_t mRecord;
  char16_t* mBuffer;
  int32_t mCapacity;
  char16_t* Read(I_ENode& node) const { return node.CopyString(mRecord, mBuffer, mCapacity); }
  static char16_t* Nothing() { return nullptr; }
};

struct StringForm {
  uint32_t mRecord;
  int32_t mMaxLength;
  String Read(I_ENode& node) const { return node.get_String(mRecord, mMaxLength); }
  static String Nothing() { return String(); }
};

// An array is read for the record by its own getter; an empty result is no
// array.
struct ArrayForm {
  uint32_t mRecord;
  smart_ptr<I_Value> Read(I_ENode& node) const { return node.get_Array(mRecord); }
  static smart_ptr<I_Value> Nothing() { return nullptr; }
};

// A VARIANT result: the chosen operand's value as a variant
// (MakeVariantFromNode), so that each row keeps the type it has.
struct VariantForm {
  uint32_t mRecord;
  smart_ptr<I_Value> Read(I_ENode& node) const { return MakeVariantFromNode(node, mRecord); }
  static smart_ptr<I_Value> Nothing() { return nullptr; }
};

// The bytes of a conditional that holds raw bytes (ByteResults).
struct BytesForm {
  uint32_t mRecord;
  ByteResults* mResults;
  ByteRun Read(I_ENode& node) const { return mResults->ReadResultBytes(node, mRecord, 0); }
  static ByteRun Nothing() { return ByteRun{nullptr, 0, true}; }
};

// The chosen node read in the form, with its null mark into `isNull`; a
// missing node or a NULL value gives the form's empty result.
template <class Form>
auto ReadChosen(Form const& form, I_ENode* chosen, bool& isNull) {
  if (chosen == nullptr) {
    isNull = true;
    return Form::Nothing();
  }
  auto value = form.Read(*chosen);
  isNull = chosen->get_IsNull();
  if (isNull) return Form::Nothing();
  return value;
}

}  // namespace tqr::conditional
