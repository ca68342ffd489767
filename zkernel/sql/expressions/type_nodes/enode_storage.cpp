#include "zkernel/sql/expressions/type_nodes/enode_storage.h"

#include <algorithm>
#include <string>

#include "zkernel/faces/nodes/node_print.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr {

namespace {
constexpr int32_t kIdTextLength = 10;
}  // namespace

ENode_Storage::ENode_Storage(smart_ptr<ArraySet> records)
    : ENode(kENode_IntConst), mRecords(std::move(records)) {
  mResultType = kResult_INT;
}

ENode_Storage::ENode_Storage(ENode_Storage const& other)
    : I_Unknown(other), ENode(other), mRecords(other.mRecords) {
  mResultType = kResult_INT;
}

smart_ptr<I_Node> ENode_Storage::Clone() const {
  return smart_ptr<I_Node>(new ENode_Storage(*this));
}

void ENode_Storage::Print(I_OStream& stream) {
  PrintNodeText(stream, "ENode_Storage");
}

bool ENode_Storage::Read(uint32_t record, int32_t& item) {
  if (record != 0) mPosition = record;
  if (mPosition == 0 || !mRecords || mPosition > mRecords->get_Count()) {
    mIsNull = true;
    item = 0;
    return false;
  }
  item = static_cast<int32_t>(mRecords->begin()[mPosition - 1]);
  return true;
}

int32_t ENode_Storage::get_Long(uint32_t record) {
  int32_t item = 0;
  Read(record, item);
  return item;
}

int64_t ENode_Storage::get_LLong(uint32_t record) {
  int32_t item = 0;
  Read(record, item);
  return item;
}

double ENode_Storage::get_Double(uint32_t record) {
  int32_t item = 0;
  Read(record, item);
  return item;
}

char16_t* ENode_Storage::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  int32_t item = 0;
  Read(record, item);
  mText.setLLong(item);
  int32_t const length = std::min(std::max(capacity, 0), static_cast<int32_t>(mText.length()));
  std::copy_n(mText.c_str(), length, buffer);
  buffer[length] = 0;
  return buffer + length;
}

int32_t ENode_Storage::CalcStringLength(uint32_t) {
  mStringLength = kIdTextLength;
  return kIdTextLength;
}

smart_ptr<I_Value> ENode_Storage::get_Value() {
  smart_ptr<I_Value> value(new Value_ulong_null());
  int32_t item = 0;
  if (Read(0, item))
    value->put_ULong(static_cast<uint32_t>(item));
  else
    value->put_IsNull(true);
  return value;
}

}  // namespace tqr
