#include "zkernel/sql/queries/having_alias.h"

#include <utility>

#include "zkernel/sql/functions/strings/char_buffer.h"

namespace tqr::zsql {

ENode_HavingAlias::ENode_HavingAlias(size_t item) : mItem(item) {
  Describe("HAVING_ALIAS", 0, 0, 0, u"", u"A result column named by its alias.");
}

ENode_HavingAlias::ENode_HavingAlias(ENode_HavingAlias const& other)
    : I_Unknown(other),
      ENode_Func(other),
      mItem(other.mItem),
      mItemType(other.mItemType),
      mItemStringKind(other.mItemStringKind) {}

smart_ptr<I_Node> ENode_HavingAlias::Clone() const {
  return smart_ptr<I_Node>(new ENode_HavingAlias(*this));
}

void ENode_HavingAlias::put_ItemNode(I_ENode* node) {
  mItemType = node ? node->get_ResultType() : kResult_NULL;
  mItemStringKind = node ? node->get_StringKind() : kStringKind_Variable;
  mResultType = mItemType;
  mStringKind = mItemStringKind;
  // The row's cell is read through get_LLong: an unsigned 64-bit column is
  // compared as one only when this node says so.
  mValueType = node ? node->get_ValueType() : 0;
}

smart_ptr<I_ENode> ENode_HavingAlias::Preprocess_alg(Environment*) {
  return nullptr;
}

I_Value* ENode_HavingAlias::Current() {
  mIsNull = !mValue || mValue->get_IsNull();
  return mIsNull ? nullptr : mValue.get();
}

int32_t ENode_HavingAlias::get_Long(uint32_t) {
  I_Value* value = Current();
  return value ? value->get_Long() : 0;
}

int64_t ENode_HavingAlias::get_LLong(uint32_t) {
  I_Value* value = Current();
  return value ? value->get_LLong() : 0;
}

double ENode_HavingAlias::get_Double(uint32_t) {
  I_Value* value = Current();
  return value ? value->get_Double() : 0.0;
}

int64_t ENode_HavingAlias::get_Amount(uint32_t) {
  I_Value* value = Current();
  if (!value) return 0;
  return AmountOfNumber(*value);
}

String ENode_HavingAlias::get_String(uint32_t, int32_t maxLength) {
  I_Value* value = Current();
  return value ? value->get_String(maxLength) : String();
}

char16_t* ENode_HavingAlias::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, capacity);
  if (mIsNull) return nullptr;
  return CopyUnitsTo(text.view(), buffer, capacity);
}

void ENode_HavingAlias::InitStringKind() {
  mStringKind = mItemStringKind;
}

int32_t ENode_HavingAlias::CalcStringLength(uint32_t record) {
  return get_String(record, -1).length();
}

I_ENode::ResultType ENode_HavingAlias::CalcResultType() {
  mResultType = mItemType;
  return mResultType;
}

}  // namespace tqr::zsql
