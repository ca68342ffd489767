// The array constructor: a constant whose elements are expression nodes.
// Element arrays may be shared: a clone takes another reference to the same
// array, and one constructor may take over another's elements.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/constants/enode_const.h"

namespace tqr {

class ENode_Array final : public ENode_Const {
 public:
  // Null: no element array (a NULL array value gives one).
  explicit ENode_Array(smart_ptr<ArrayOfENodes> elements = nullptr);
  smart_ptr<I_Node> Clone() const override { return new ENode_Array(*this); }

  ArrayOfENodes* get_Elements() const { return mElements.get(); }
  // Appends the node when there is an element array; otherwise drops it.
  void AddElement(smart_ptr<I_ENode> node);
  // Shares the other's element array when this one has none; otherwise
  // appends the other's elements.
  void AppendElements(ENode_Array const& other);
  // A new constructor over a new element array holding the same element nodes.
  smart_ptr<ENode_Array> CopyArrayNode() const;

  ENodeType get_ElementNodeType() const override;
  // The first element type that is not NULL (looking into nested arrays);
  // VARIANT once two elements differ.
  ResultType get_ElementResultType() const override;
  uint32_t get_ElementValueType() const override;
  uint32_t get_ElementCount() const override;
  // The least stable element's; 4 without elements.
  int32_t get_Stability() const override;

  // Prepares the elements; one that gives an array is refused (0xA000), as
  // an array value refuses items of its own type.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  // What the elements read: an array over fields depends on the record, as
  // a function over them does.
  bool get_HasFieldReference() const override;
  JoinIndex get_JoinIndex() const override;
  bool UsesField(I_Field const* field) const override;
  void CollectFields(smart_ptr<ArrayOfENodeFields> fields) override;
  bool IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) override;
  void BindJoinRow(std::span<uint32_t const> row) override;

  // The elements' texts for the record joined by ",", a NULL element as
  // "NULL"; a NULL array gives the empty text.
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  int32_t CalcStringLength(uint32_t record) override;
  // The general text: `separator` between the written elements; a NULL
  // element as `nullText` ("NULL" when null, skipped when empty); cut to
  // maxLength when that is positive.
  String JoinText(uint32_t record, String const& separator, String const* nullText, int32_t maxLength);

  // The array value, its elements read for the record.
  smart_ptr<I_Value> get_Array(uint32_t record) override { return MakeArrayValue(record); }
  void SetNull() override { mNull = mIsNull = true; }
  // A nullable array value: the items' type from the element result type,
  // one position per element, NULL elements left NULL.
  smart_ptr<I_Value> get_Value() override { return MakeArrayValue(0); }
  // Shares another array constructor's elements; anything else makes this
  // constructor NULL.
  void Assign(smart_ptr<I_ENode> node) override;

 private:
  ENode_Array(ENode_Array const&) = default;
  smart_ptr<I_Value> MakeArrayValue(uint32_t record);
  bool HoldsUnsigned64() const;

  smart_ptr<ArrayOfENodes> mElements;
  // The array itself is NULL (a NULL was assigned). Kept apart from the
  // getters' is-NULL flag, which a numeric read sets for any array.
  bool mNull = false;
};

}  // namespace tqr
