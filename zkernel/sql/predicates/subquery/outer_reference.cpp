#include "zkernel/sql/predicates/subquery/outer_reference.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/expressions/fields/field_node.h"

namespace tqr::zsql {

ENode_OuterReference::ENode_OuterReference(smart_ptr<I_ENode> field)
    : ENode(kENode_Plain), mField(std::move(field)) {
  mResultType = mField->get_ResultType();
  if (auto* node = dynamic_cast<ENode_Field*>(mField.get())) mJoinPosition = node->get_JoinPosition();
}

void ENode_OuterReference::put_OuterJoinRow(std::span<uint32_t const> row) {
  if (mJoinPosition == 0 || mJoinPosition > row.size()) return;
  mRecord = row[mJoinPosition - 1];
  mNoRecord = mRecord == 0;
}

void ENode_OuterReference::Print(I_OStream& stream) {
  PrintNodeText(stream, "OuterReference");
}

int32_t ENode_OuterReference::get_Long(uint32_t) {
  if (mNoRecord) return Null(0);
  return Read(mField->get_Long(mRecord));
}
int64_t ENode_OuterReference::get_LLong(uint32_t) {
  if (mNoRecord) return Null(int64_t{0});
  return Read(mField->get_LLong(mRecord));
}
double ENode_OuterReference::get_Double(uint32_t) {
  if (mNoRecord) return Null(0.0);
  return Read(mField->get_Double(mRecord));
}
int64_t ENode_OuterReference::get_Amount(uint32_t) {
  if (mNoRecord) return Null(int64_t{0});
  return Read(AmountOf(*mField, mRecord));
}
char16_t* ENode_OuterReference::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  if (mNoRecord) return Null<char16_t*>(nullptr);
  return Read(mField->CopyString(mRecord, buffer, capacity));
}
String ENode_OuterReference::get_String(uint32_t, int32_t maxLength) {
  if (mNoRecord) return Null(String());
  return Read(mField->get_String(mRecord, maxLength));
}
smart_ptr<I_Value> ENode_OuterReference::get_Array(uint32_t) {
  if (mNoRecord) return Null(smart_ptr<I_Value>());
  return Read(mField->get_Array(mRecord));
}
smart_ptr<I_Value> ENode_OuterReference::get_Variant(uint32_t) {
  if (mNoRecord) return Null(smart_ptr<I_Value>());
  return Read(mField->get_Variant(mRecord));
}
uint8_t const* ENode_OuterReference::get_Bytes(uint32_t) {
  if (mNoRecord) return Null(static_cast<uint8_t const*>(nullptr));
  return Read(mField->get_Bytes(mRecord));
}
int32_t ENode_OuterReference::get_MaxStringLength(uint32_t) {
  return mField->get_MaxStringLength(mRecord);
}
uint32_t ENode_OuterReference::get_StorageValueType(uint32_t* length,
                                                    smart_ptr<PropertyContainer>* properties) {
  return mField->get_StorageValueType(length, properties);
}
smart_ptr<I_Value> ENode_OuterReference::get_Value() {
  if (mNoRecord) return Null(smart_ptr<I_Value>());
  mField->LoadValue(mRecord);
  return Read(mField->get_Value());
}

}  // namespace tqr::zsql
