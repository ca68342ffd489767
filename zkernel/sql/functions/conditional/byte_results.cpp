#include "zkernel/sql/functions/conditional/byte_results.h"

#include <algorithm>

#include "zkernel/sql/expressions/evaluate_node.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr {

namespace {

bool IsBinaryType(uint32_t type) {
  return type == kTypeFixedBinary || type == kTypeVarBinary || type == kTypeBLOB;
}

}  // namespace

void ByteResults::SettleByteResults(std::span<I_ENode* const> results) {
  mHoldsRawBytes = false;
  mWithoutNumber = false;
  mBlobBytes = false;
  mByteType = 0;
  mByteLength = 0;
  bool anyBytes = false;
  bool allFixed = true;
  for (I_ENode* result : results) {
    if (!result || result->get_ResultType() == I_ENode::kResult_NULL) continue;
    if (!HoldsRawBytes(*result)) return;
    anyBytes = true;
    mWithoutNumber = mWithoutNumber || HoldsBytesWithoutNumber(*result);
    mBlobBytes = mBlobBytes || GivesBlobBytes(*result);
    uint32_t length = 0;
    uint32_t type = result->get_StorageValueType(&length, nullptr);
    if (!IsBinaryType(type)) type = result->get_ValueType();
    allFixed = allFixed && type == kTypeFixedBinary;
    mByteLength = std::max(mByteLength, length);
  }
  if (!anyBytes) {
    mWithoutNumber = false;
    mBlobBytes = false;
    return;
  }
  mHoldsRawBytes = true;
  mByteType = allFixed ? kTypeFixedBinary : kTypeVarBinary;
}

uint32_t ByteResults::ByteStorageType(uint32_t* length) const {
  if (length) *length = std::max(mByteLength, 1u);
  return mByteType;
}

ByteRun ByteResults::ReadResultBytes(I_ENode& result, uint32_t record, int slot) {
  std::vector<char16_t>& scratch = mScratch[slot];
  size_t const units = RawBytesCapacity(result) / 2 + 1;
  if (scratch.size() < units) scratch.resize(units);
  return ReadRawBytes(result, record, reinterpret_cast<uint8_t*>(scratch.data()));
}

uint8_t const* ByteResults::KeepBytes(ByteRun const& run) {
  mKeptCount = run.mIsNull || !run.mData ? 0 : run.mSize;
  mKept.assign(run.mData, run.mData + mKeptCount);
  mKept.push_back(0);
  return mKept.data();
}

}  // namespace tqr
