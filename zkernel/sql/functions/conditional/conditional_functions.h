// IF, IFNULL, NULLIF and COALESCE: each chooses one of its arguments for a
// record and answers every evaluation form by reading only that argument in
// the same form, with its null mark; so a conditional has the type of its
// branches. An empty result is NULL (0, a null text pointer or an empty
// text).
//
// Lengths: the text kind is variable when any argument that can be returned
// is, the maximal length the largest of theirs (IF counts its condition too).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zkernel/sql/functions/conditional/byte_results.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr {

// ULLONG when one of the arguments up to `returned` is an unsigned 64-bit
// number (IsUnsigned64) and none of them may be negative (HoldsNoNegative),
// else the node's own value type: COALESCE(x, -1) stays signed, so that its
// -1 is no 2^64 - 1, and COALESCE(NULL, 2^64 - 1) is unsigned, not an
// overflow of a signed result. A VARIANT result holds each row's own type.
inline uint32_t ReturnedArgsValueType(ENode_Func const& node, uint32_t returned) {
  if (node.get_ResultType() == I_ENode::kResult_VARIANT) return node.ENode_Func::get_ValueType();
  bool anyUnsigned = false;
  for (uint32_t i = 1; i <= returned && i <= node.get_ArgCount(); ++i) {
    I_ENode const* argument = node.get_Arg(i);
    if (!argument) continue;
    if (!HoldsNoNegative(*argument)) return node.ENode_Func::get_ValueType();
    anyUnsigned = anyUnsigned || IsUnsigned64(*argument);
  }
  return anyUnsigned ? kTypeULLong : node.ENode_Func::get_ValueType();
}

// Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED "Enum-type value as
// Variant" when the results a function may give are an ENUM and a VARIANT: a
// variant holds no item, and the refusal is the statement's, not that of the
// first row that chooses an item.
void RefuseItemsBesideVariant(std::span<I_ENode* const> results);

// Whether the results a conditional may return make it a VARIANT, as the
// promotion of types lets a VARIANT win: one is a VARIANT and each other is
// NULL, a number, an amount, a text or a date or time, which a variant
// holds in its own type. Bytes, enumerations, arrays and pointers beside a
// VARIANT keep their refusal.
bool MakesVariant(std::span<I_ENode* const> results);

// The enumeration whose items a conditional of ENUM result gives: the one
// that every result it may return has (a NULL result goes with any); null
// where two differ or one is no item of an enumeration (COALESCE(c, n) of
// an integer column n), so that the result stays a number.
smart_ptr<I_Type> SharedEnumeration(std::span<I_ENode const* const> results);

// The enumeration the node's arguments other than texts share
// (SharedEnumeration), against which its constant texts are read as items;
// null where they share none.
smart_ptr<I_Type_Enumerated> EnumerationBesideTexts(ENode_Func const& node);

// The arguments of a conditional that may be returned: their lengths make its own.
// A MONEY result is read as the chosen argument's amount (get_Amount); one
// whose results are bytes gives the chosen one's (ByteResults).
class ENode_Func_Conditional : public ENode_Func,
                               public AmountNode,
                               public ByteResults,
                               public HeldUnsignedNode {
 public:
  // Of a VARIANT result: whether the number its last integer read gave is
  // unsigned 64-bit.
  bool get_HoldsUnsigned64() const override { return mHeldUnsigned; }
  // The base's, then whether the results it may return hold bytes.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void InitStringKind() override;
  int32_t CalcStringLength(uint32_t record) override;
  uint8_t const* get_Bytes(uint32_t record) override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  // Of an ARRAY result: the items of the first argument that is an array,
  // as a comparison and a copy of rows read them.
  ResultType get_ElementResultType() const override;
  uint32_t get_ElementCount() const override;
  // Of an ENUM result: SharedEnumeration of the arguments it may return, so
  // that a column made of it shows the items' names.
  smart_ptr<I_Type> get_UserType() const override;

 protected:
  using ENode_Func::ENode_Func;
  ENode_Func_Conditional(ENode_Func_Conditional const&) = default;

  // The positions of the first and the last argument it may return.
  virtual uint32_t get_FirstResult() const { return 1; }
  virtual uint32_t get_LastResult() const { return get_ArgCount(); }
  // The bytes of the result chosen for the record, when it holds raw bytes.
  virtual ByteRun ReadBytes(uint32_t record) = 0;

  // Throws ERR_METHOD_WRONG_PARAM_VALUE with the display name and `position`
  // when an argument of type `type` does not agree with the node's result
  // type: a typed argument must have that type, unless the node is an ENUM.
  void CheckAgrees(ResultType type, char const* position) const;
  // The node's result type from the first argument that has one: a NULL
  // argument takes the type of the others.
  ResultType FirstArgumentType();
  // The free function's refusal over the arguments it may return.
  void RefuseItemsBesideVariant() const;

  bool mHeldUnsigned = false;
};

// IF (cond, a, b): a when cond is TRUE, else b (also for a NULL cond). The
// other branch is not evaluated.
class ENode_Func_If final : public ENode_Func_Conditional {
 public:
  ENode_Func_If(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> whenTrue, smart_ptr<I_ENode> otherwise);
  smart_ptr<I_Node> Clone() const override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // ULLONG when a branch is an unsigned 64-bit number and neither may be
  // negative (HoldsNoNegative); over bytes their binary type.
  uint32_t get_ValueType() const override;
  // ENUM when the branches give the items of one enumeration (one may be
  // NULL: SharedEnumeration): the condition only chooses, so that its number
  // does not make the items numbers. Else the promotion of all three, the
  // condition's too.
  ResultType CalcResultType() override;
  // The base's; an item beside a VARIANT is refused (RefuseItemsBesideVariant).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 protected:
  uint32_t get_FirstResult() const override { return 2; }
  ByteRun ReadBytes(uint32_t record) override;

 private:
  ENode_Func_If(ENode_Func_If const&) = default;
  // The branch for the record: the condition read as a 32-bit or a 64-bit integer.
  I_ENode* Branch(uint32_t record, bool byLong);
};

// IFNULL (a, b): a unless it is NULL, else b. Made by the catalogue under
// "ifnull" and "isnull".
class ENode_Func_IfNull final : public ENode_Func_Conditional {
 public:
  ENode_Func_IfNull();
  ENode_Func_IfNull(smart_ptr<I_ENode> value, smart_ptr<I_ENode> replacement);
  smart_ptr<I_Node> Clone() const override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // ULLONG when an argument is unsigned and neither may be negative
  // (ReturnedArgsValueType); over bytes
  // their binary type.
  uint32_t get_ValueType() const override;
  // The base's; an item beside a VARIANT is refused (RefuseItemsBesideVariant).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 protected:
  ByteRun ReadBytes(uint32_t record) override;

 private:
  ENode_Func_IfNull(ENode_Func_IfNull const&) = default;
  void DescribeIfNull();
  template <class Form>
  auto Evaluate(Form const& form);
};

// NULLIF (a, b): a, but NULL when a or b is NULL or when they are equal (in
// the form asked; texts by code units; an enumeration's item and a text by
// the item the text names). Both are always evaluated. Its type
// is a's; a typed b of another type is refused at preprocessing (position
// "2"), unless a is an ENUM. Two VARIANTs compare by the values they hold,
// as `=` compares them (texts still by code units).
class ENode_Func_NullIf final : public ENode_Func_Conditional {
 public:
  ENode_Func_NullIf(smart_ptr<I_ENode> value, smart_ptr<I_ENode> compared);
  smart_ptr<I_Node> Clone() const override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // Arrays compare as "=" compares them: sizes, then item by item.
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  // A VARIANT result: a's variant unless the held values are equal.
  smart_ptr<I_Value> get_Variant(uint32_t record) override;

  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ResultType CalcResultType() override;
  // ULLONG when its first argument is unsigned, the only one it returns;
  // over bytes its binary type.
  uint32_t get_ValueType() const override;

 protected:
  uint32_t get_LastResult() const override { return 1; }
  ByteRun ReadBytes(uint32_t record) override;

 private:
  // The working buffers start empty in a copy.
  ENode_Func_NullIf(ENode_Func_NullIf const& other);
  // An enumeration's item beside a text: they compare as `=` compares them,
  // by the item the text names, in every form (the number form would read
  // the name as 0, the text form miss a text that spells the number).
  bool ComparesItems() const;
  // Whether the two name the same item or one is NULL (SameItemOrNull reads
  // both); a text that names no item is refused as by `=`.
  bool SameItemOrNull(uint32_t record);
  // Two operands of bytes: they compare as `=` compares them, byte for
  // byte, in every form (the text form reads a column's bytes and a
  // literal's otherwise).
  bool ComparesBytes();
  // Whether their bytes are equal or one is NULL.
  bool SameBytesOrNull(uint32_t record);
  // Of a VARIANT result: the value it holds for the record, null (and the
  // null mark) for NULL; every form reads it, so that a is read once.
  smart_ptr<I_Value> HeldResult(uint32_t record);
  template <class Form>
  auto Evaluate(Form const& form);

  // The texts of a and b read by CopyString; they only grow.
  std::vector<char16_t> mFirstText;
  std::vector<char16_t> mSecondText;
};

// COALESCE (a1, ..., an): the first argument that is not NULL; the ones after
// it are not evaluated. Its type is a1's; a typed later argument of another
// type is refused at preprocessing with its position, unless a1 is an ENUM
// (a constant text then names one of its items: TakeTextsAsItems; beside a
// text column the result is a text: HasTextColumn; beside a VARIANT it is
// refused: RefuseItemsBesideVariant) or the arguments make a VARIANT
// (MakesVariant).
class ENode_Func_Coalesce final : public ENode_Func_Conditional {
 public:
  explicit ENode_Func_Coalesce(smart_ptr<ArrayOfENodes> arguments);
  smart_ptr<I_Node> Clone() const override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;

  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ResultType CalcResultType() override;
  // ULLONG when an argument is unsigned and none may be negative
  // (ReturnedArgsValueType); over bytes
  // their binary type.
  uint32_t get_ValueType() const override;

 protected:
  ByteRun ReadBytes(uint32_t record) override;

 private:
  ENode_Func_Coalesce(ENode_Func_Coalesce const&) = default;
  // Whether its arguments make a VARIANT (tqr::MakesVariant).
  bool MakesVariant() const;
  // Of an ENUM result: each constant text becomes the item it names of the
  // enumeration the other arguments share, as a text beside `=` names one,
  // so that every form reads the item (the number form read the name as 0)
  // and the result keeps the type; a name the type lacks is refused
  // (ERR_ENUM_VALUE_INVALID). A text that is not constant stays a text.
  void TakeTextsAsItems();
  // Whether a later argument is a text that is not constant (a text
  // column): an ENUM result then becomes a text, in which the items give
  // their names and the text itself, where the number form read the text as
  // a number and showed the items' numbers.
  bool HasTextColumn() const;
  template <class Form>
  auto Evaluate(Form const& form);
};

}  // namespace tqr
