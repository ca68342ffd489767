// A column of the enclosing query as a subquery sees it: a value that holds
// still while the subquery runs. The subquery's own records never move it;
// the node that owns the subquery points it at the outer record before each
// run, and every read answers the outer field's value for that record.
#pragma once

#include <cstdint>
#include <span>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/enode.h"

namespace tqr::zsql {

class ENode_OuterReference final : public ENode, public AmountNode {
 public:
  // `field` is the outer column's node, prepared in the enclosing query.
  explicit ENode_OuterReference(smart_ptr<I_ENode> field);

  smart_ptr<I_Node> Clone() const override { return new ENode_OuterReference(*this); }
  // "OuterReference".
  void Print(I_OStream& stream) override;

  // The outer record the reads answer for; 0 reads the outer table's current one.
  void put_OuterRecord(uint32_t record) {
    mRecord = record;
    mNoRecord = false;
  }
  // Of a row of the enclosing join: the record it holds of the column's
  // table; a row without one reads as NULL.
  void put_OuterJoinRow(std::span<uint32_t const> row);
  // The column's table's position in the enclosing join; 0 outside one.
  uint32_t get_OuterJoinPosition() const { return mJoinPosition; }

  ResultType get_ResultType() const override { return mField->get_ResultType(); }
  smart_ptr<I_Type> get_UserType() const override { return mField->get_UserType(); }
  uint32_t get_ValueType() const override { return mField->get_ValueType(); }
  // Changes with every outer record: never folded, never a search key.
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  bool get_IsSimple() const override { return true; }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A MONEY column's amount.
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  uint8_t const* get_Bytes(uint32_t record) override;
  int32_t get_MaxStringLength(uint32_t record) override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  smart_ptr<I_Value> get_Value() override;

 private:
  ENode_OuterReference(ENode_OuterReference const& other) = default;

  template <class T>
  T Read(T value) {
    mIsNull = mField->get_IsNull();
    return value;
  }

  smart_ptr<I_ENode> mField;
  // The column's table's position in the enclosing join; 0 outside one.
  uint32_t mJoinPosition = 0;
  uint32_t mRecord = 0;
  bool mNoRecord = false;
};

}  // namespace tqr::zsql
