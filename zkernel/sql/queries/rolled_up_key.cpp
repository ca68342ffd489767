#include "zkernel/sql/queries/rolled_up_key.h"

#include <utility>

namespace tqr::zsql {

ENode_RolledUpKey::ENode_RolledUpKey(smart_ptr<I_ENode> reference, size_t key)
    : ENode_Func(std::move(reference)), mKey(key) {
  Describe("ROLLED_UP_KEY", 0, 1, 1, u"Key", u"The grouping key, NULL where ROLLUP rolls it up.");
}

ENode_RolledUpKey::ENode_RolledUpKey(ENode_RolledUpKey const& other)
    : I_Unknown(other), ENode_Func(other), mKey(other.mKey), mRolledUp(other.mRolledUp) {}

smart_ptr<I_Node> ENode_RolledUpKey::Clone() const {
  return smart_ptr<I_Node>(new ENode_RolledUpKey(*this));
}

int32_t ENode_RolledUpKey::get_Long(uint32_t record) {
  I_ENode* const key = get_Arg(1);
  if (mRolledUp || !key) return Null(int32_t{0});
  int32_t const value = key->get_Long(record);
  mIsNull = key->get_IsNull();
  return value;
}

int64_t ENode_RolledUpKey::get_LLong(uint32_t record) {
  I_ENode* const key = get_Arg(1);
  if (mRolledUp || !key) return Null(int64_t{0});
  int64_t const value = key->get_LLong(record);
  mIsNull = key->get_IsNull();
  return value;
}

double ENode_RolledUpKey::get_Double(uint32_t record) {
  I_ENode* const key = get_Arg(1);
  if (mRolledUp || !key) return Null(0.0);
  double const value = key->get_Double(record);
  mIsNull = key->get_IsNull();
  return value;
}

int64_t ENode_RolledUpKey::get_Amount(uint32_t record) {
  I_ENode* const key = get_Arg(1);
  if (mRolledUp || !key) return Null(int64_t{0});
  int64_t const amount = AmountOf(*key, record);
  mIsNull = key->get_IsNull();
  return amount;
}

char16_t* ENode_RolledUpKey::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  I_ENode* const key = get_Arg(1);
  if (mRolledUp || !key) return Null<char16_t*>(nullptr);
  char16_t* const end = key->CopyString(record, buffer, capacity);
  mIsNull = key->get_IsNull();
  return end;
}

String ENode_RolledUpKey::get_String(uint32_t record, int32_t maxLength) {
  I_ENode* const key = get_Arg(1);
  if (mRolledUp || !key) return Null(String());
  String text = key->get_String(record, maxLength);
  mIsNull = key->get_IsNull();
  return mIsNull ? String() : text;
}

void ENode_RolledUpKey::InitStringKind() {
  if (I_ENode* const key = get_Arg(1)) mStringKind = key->get_StringKind();
}

int32_t ENode_RolledUpKey::CalcStringLength(uint32_t record) {
  I_ENode* const key = get_Arg(1);
  return key ? key->get_MaxStringLength(record) : 0;
}

I_ENode::ResultType ENode_RolledUpKey::CalcResultType() {
  I_ENode* const key = get_Arg(1);
  mResultType = key ? key->get_ResultType() : kResult_NULL;
  return mResultType;
}

}  // namespace tqr::zsql
