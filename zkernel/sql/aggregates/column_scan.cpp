#include "zkernel/sql/aggregates/column_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/access/indexes/key_collation.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/sets/bits.h"
#include "zshared/values/string/text_keys.h"
#include "zshared/values/string/value_string.h"

namespace tqr::zsql {
namespace {

constexpr uint32_t kRunLimit = kScanStretchLimit;
// A stretch reads at most this many items per record it holds, and this many more.
constexpr uint64_t kGapFactor = 8;
constexpr uint64_t kGapAllowance = 64;

}  // namespace

bool GetDirectColumn(I_ENode* argument, I_Table const* table, bool distinct, DirectColumn& column) {
  if (distinct || !argument || !table || argument->get_NodeType() != kENode_FieldRef) return false;
  if (argument->get_Table().get() != table) return false;
  return GetStoredColumn(argument->get_Field(), column);
}

bool GetStoredColumn(I_Field* field, DirectColumn& column) {
  if (!field || field->get_IsMethod()) return false;
  auto* kernel = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  smart_ptr<I_FldStorage> storage = kernel ? kernel->get_Storage() : nullptr;
  if (!storage || (storage->get_Flags() & kFldMethod) != 0) return false;
  const uint32_t type = field->get_Type();
  const uint32_t width = StoredNumberWidth(type);
  I_LogicalFile* data = storage->get_DataFile();
  if (width == 0 || !data) return false;
  smart_ptr<I_Value> value = field->get_Value();
  if (!value || value->get_StorageSize() != width) return false;
  column.mData = data;
  column.mNulls = field->get_Nullable() ? storage->get_NullMap() : nullptr;
  column.mSwap = data->get_NeedByteSwap();
  column.mType = type;
  column.mWidth = width;
  return true;
}

Index_Imp* GetValueOrderedIndex(I_ENode* argument, I_Table const& table) {
  if (!argument || argument->get_NodeType() != kENode_FieldRef || argument->get_Table().get() != &table)
    return nullptr;
  I_Field* field = argument->get_Field();
  auto const* stored = dynamic_cast<Table const*>(&table);
  if (!field || !stored || field->get_IsMethod() || !field->get_Indexed()) return nullptr;
  if (field->get_Type() == kTypeFloat || field->get_Type() == kTypeDouble) return nullptr;
  // With IndexChanges off only unique indexes follow the records.
  if (!stored->get_IndexChanges() && !field->get_Unique()) return nullptr;
  auto* kernel = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  smart_ptr<I_FldStorage> storage = kernel ? kernel->get_Storage() : nullptr;
  if (!storage || (storage->get_Flags() & kFldMethod) != 0) return nullptr;
  auto* index = dynamic_cast<Index_Imp*>(storage->get_Index(true));
  if (!index || !index->get_KeysAreValues() || index->get_IsHashed() || index->get_IsByWords() ||
      index->get_FieldCount() != 1 || !index->get_IsOpen() || !index->get_IsValid())
    return nullptr;
  // NULLs are counted too: an index that missed a record shows it here.
  if (index->get_RecordCount() != stored->get_RecordCount()) return nullptr;
  return index;
}

bool KeysMayBeCut(Index_Imp const& index) {
  I_Value const* key = index.get_Value();
  if (!key) return false;
  auto const* strings = dynamic_cast<Index_String const*>(&index);
  return TextKeysMayBeCut(*key) || (strings && strings->EncodedKeysMayBeCut(key->get_MaxChars()));
}

bool KeysCompareAsValues(Index_Imp const& index, I_Value const& sample) {
  if (sample.get_Category() != VALUE_CATEGORY::String) return true;
  auto const* key = dynamic_cast<Value_string const*>(index.get_Value());
  auto const* value = dynamic_cast<Value_string const*>(&sample);
  return key && value && key->get_CompareType() == value->get_CompareType() &&
         key->get_IsRemote() == value->get_IsRemote() && KeyCollation::Of(key) == KeyCollation::Of(value);
}

bool ScanRecords::Next(ScanStretch& stretch) {
  return mBits ? NextOfBits(stretch) : NextListed(stretch);
}

bool ScanRecords::NextListed(ScanStretch& stretch) {
  // Ascending records go into one read while the items read for them stay
  // within a few times their count: a gap costs a copy of its items, far
  // less than another call of the file.
  if (mAt >= mListed.size()) return false;
  uint32_t const* const from = mListed.data() + mAt;
  const uint32_t first = from[0];
  if (first == 0) throw xInternalError(ERR_INTERNAL_ERROR, "Column scan", "A record 0 in a column scan");
  const size_t left = mListed.size() - mAt;
  const size_t limit = std::min<size_t>(left, kRunLimit);
  size_t count = 1;
  while (count < limit && from[count] == first + count) ++count;
  const size_t consecutive = count;
  while (count < left) {
    const uint32_t next = from[count];
    const uint64_t reach = uint64_t{next} - first;
    if (next <= from[count - 1] || reach >= kRunLimit || reach > kGapFactor * count + kGapAllowance) break;
    ++count;
  }
  stretch.mFirst = first;
  stretch.mSpan = from[count - 1] - first + 1;
  stretch.mCount = static_cast<uint32_t>(count);
  stretch.mListed = count == consecutive ? nullptr : from;
  mAt += count;
  return true;
}

bool ScanRecords::NextOfBits(ScanStretch& stretch) {
  // A window of kRunLimit ids, 32 to a word; windows without a record are passed over.
  constexpr uint32_t kWordsPerWindow = kRunLimit / 32;
  const uint32_t maxValue = mBits->get_MaxValue();
  const uint32_t lastWord = maxValue == 0 ? 0 : (maxValue - 1) / 32;
  while (maxValue != 0 && uint64_t{mWindow} * kRunLimit < maxValue) {
    const uint32_t firstWord = mWindow * kWordsPerWindow;
    const uint32_t endWord = std::min(firstWord + kWordsPerWindow, lastWord + 1);
    const uint32_t first = firstWord * 32 + 1;
    ++mWindow;
    // The bits past the maximum are spare.
    const uint32_t lastMask = maxValue % 32 == 0 ? UINT32_MAX : (uint32_t{1} << (maxValue % 32)) - 1;
    auto wordAt = [&](uint32_t w) {
      return w == lastWord ? mBits->LoadWord(w) & lastMask : mBits->LoadWord(w);
    };
    uint32_t full = firstWord;
    while (full < endWord && wordAt(full) == (full == lastWord ? lastMask : UINT32_MAX)) ++full;
    if (full == endWord) {
      stretch.mFirst = first;
      stretch.mSpan = std::min<uint32_t>(kRunLimit, maxValue - first + 1);
      stretch.mCount = stretch.mSpan;
      stretch.mListed = nullptr;
      return true;
    }
    mBuffer.resize(kRunLimit);
    uint32_t count = 0;
    for (uint32_t w = firstWord; w < endWord; ++w) {
      const uint32_t base = w * 32 + 1;
      for (uint32_t word = wordAt(w); word != 0; word &= word - 1)
        mBuffer[count++] = base + static_cast<uint32_t>(std::countr_zero(word));
    }
    if (count == 0) continue;
    stretch.mFirst = mBuffer[0];
    stretch.mSpan = mBuffer[count - 1] - mBuffer[0] + 1;
    stretch.mCount = count;
    stretch.mListed = mBuffer.data();
    return true;
  }
  return false;
}

void ColumnRuns::Read(uint32_t first, size_t span) {
  mFirst = first;
  mSpan = span;
  const size_t bytes = span * mColumn.mWidth;
  if (mData.size() < bytes) mData.resize(bytes);
  const uint64_t offset = static_cast<uint64_t>(mFirst - 1) * mColumn.mWidth;
  const uint32_t read = mColumn.mData->Read(mData.data(), offset, static_cast<uint32_t>(bytes));
  if (read != bytes)
    throw xInternalError(ERR_INTERNAL_ERROR, "Column scan", "A column is shorter than its table");
  // The loops read the items in the processor's order.
  if (mColumn.mSwap && mColumn.mWidth > 1)
    for (char* item = mData.data(); item != mData.data() + bytes; item += mColumn.mWidth)
      std::reverse(item, item + mColumn.mWidth);
  if (mColumn.mNulls) {
    mNullBase = (uint64_t{mFirst} - 1) / 8;
    const uint64_t last = (uint64_t{mFirst} - 1 + span - 1) / 8;
    mNullBytes.resize(static_cast<size_t>(last - mNullBase + 1));
    mColumn.mNulls->ReadBitBytes(static_cast<uint32_t>(mNullBase), static_cast<uint32_t>(mNullBytes.size()),
                                 mNullBytes.data());
    mAnyNull = std::any_of(mNullBytes.begin(), mNullBytes.end(), [](char byte) { return byte != 0; });
  } else {
    mAnyNull = false;
  }
}

void ScanColumn(DirectColumn const& column, std::span<uint32_t const> records,
                void (*take)(void* context, ColumnNumber const& number), void* context) {
  ScanColumnWith(column, records, [&](ColumnNumber const& number) { take(context, number); });
}

}  // namespace tqr::zsql
