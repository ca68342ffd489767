#include "zkernel/sql/expressions/fields/upsert_data_provider.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

ENode_DataProvider_Field_ForUpsert::ENode_DataProvider_Field_ForUpsert(String name)
    : ENode(kENode_Plain), mName(std::move(name)) {}

void ENode_DataProvider_Field_ForUpsert::Print(I_OStream& stream) {
  PrintNodeText(stream, mName);
}

smart_ptr<I_Node> ENode_DataProvider_Field_ForUpsert::Clone() const {
  return smart_ptr<I_Node>(new ENode_DataProvider_Field_ForUpsert(mName));
}

I_ENode::ResultType ENode_DataProvider_Field_ForUpsert::get_ResultType() const {
  if (mValueNode) return mValueNode->get_ResultType();
  return mField ? FieldTypeToResultType(mField->get_Type()) : kResult_NULL;
}

uint32_t ENode_DataProvider_Field_ForUpsert::get_ValueType() const {
  if (mValueNode) return mValueNode->get_ValueType();
  return mField ? mField->get_Type() : 0;
}

void ENode_DataProvider_Field_ForUpsert::Bind(I_FieldEx* field, smart_ptr<I_ENode> valueNode) {
  mField = field;
  mValueNode = std::move(valueNode);
}

I_ENode& ENode_DataProvider_Field_ForUpsert::Source() const {
  if (!mValueNode) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mName.c_str());
  return *mValueNode;
}

int32_t ENode_DataProvider_Field_ForUpsert::get_Long(uint32_t record) {
  return Forward(Source().get_Long(record));
}

int64_t ENode_DataProvider_Field_ForUpsert::get_LLong(uint32_t record) {
  return Forward(Source().get_LLong(record));
}

double ENode_DataProvider_Field_ForUpsert::get_Double(uint32_t record) {
  return Forward(Source().get_Double(record));
}

char16_t* ENode_DataProvider_Field_ForUpsert::CopyString(uint32_t record, char16_t* buffer,
                                                         int32_t capacity) {
  return Forward(Source().CopyString(record, buffer, capacity));
}

String ENode_DataProvider_Field_ForUpsert::get_String(uint32_t record, int32_t maxLength) {
  return Forward(Source().get_String(record, maxLength));
}

smart_ptr<I_Value> ENode_DataProvider_Field_ForUpsert::get_Array(uint32_t record) {
  return Forward(Source().get_Array(record));
}

smart_ptr<I_Value> ENode_DataProvider_Field_ForUpsert::get_Variant(uint32_t record) {
  return Forward(Source().get_Variant(record));
}

smart_ptr<I_Value> ENode_DataProvider_Field_ForUpsert::get_Value() {
  return Source().get_Value();
}

smart_ptr<I_ENode> MakeUpsertDataProvider(String const& name) {
  return smart_ptr<I_ENode>(new ENode_DataProvider_Field_ForUpsert(name));
}

}  // namespace tqr
