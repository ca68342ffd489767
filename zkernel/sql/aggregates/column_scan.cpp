#include "zkernel/sql/aggregates/column_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/key_collation.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/string/value_string.h"

namespace tqr::zsql {
namespace {

// Items read per call of the data file: bounds the buffer whatever the group.
constexpr uint32_t kRunLimit = 4096;
// A stretch reads at most this many items per record it holds, and this many more.
constexpr uint64_t kGapFactor = 8;
constexpr uint64_t kGapAllowance = 64;

}  // namespace

bool GetDirectColumn(I_ENode* argument, I_Table const* table, bool distinct, DirectColumn& column) {
  if (distinct || !argument || !table || argument->get_NodeType() != kENode_FieldRef) return false;
  if (argument->get_Table().get() != table) return false;
  I_Field* field = argument->get_Field();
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

bool KeysCompareAsValues(Index_Imp const& index, I_Value const& sample) {
  if (sample.get_Category() != VALUE_CATEGORY::String) return true;
  auto const* key = dynamic_cast<Value_string const*>(index.get_Value());
  auto const* value = dynamic_cast<Value_string const*>(&sample);
  return key && value && key->get_CompareType() == value->get_CompareType() &&
         key->get_IsRemote() == value->get_IsRemote() && KeyCollation::Of(key) == KeyCollation::Of(value);
}

size_t ColumnRuns::Load(std::span<uint32_t const> records, size_t at) {
  // Ascending records go into one read while the items read for them stay
  // within a few times their count: a gap costs a copy of its items, far
  // less than another call of the file.
  mFirst = records[at];
  if (mFirst == 0) throw xInternalError(ERR_INTERNAL_ERROR, "Column scan", "A record 0 in a column scan");
  size_t count = 1;
  uint32_t const* const from = records.data() + at;
  const size_t limit = std::min<size_t>(records.size() - at, kRunLimit);
  while (count < limit && from[count] == mFirst + count) ++count;
  while (at + count < records.size()) {
    const uint32_t next = records[at + count];
    const uint64_t reach = uint64_t{next} - mFirst;
    if (next <= records[at + count - 1] || reach >= kRunLimit || reach > kGapFactor * count + kGapAllowance)
      break;
    ++count;
  }
  Read(mFirst, size_t{records[at + count - 1] - mFirst} + 1);
  return count;
}

void ColumnRuns::Read(uint32_t first, size_t span) {
  mFirst = first;
  mSpan = span;
  const size_t bytes = span * mColumn.mWidth;
  mData.resize(bytes);
  const uint64_t offset = static_cast<uint64_t>(mFirst - 1) * mColumn.mWidth;
  const uint32_t read = mColumn.mData->Read(mData.data(), offset, static_cast<uint32_t>(bytes));
  if (read != bytes)
    throw xInternalError(ERR_INTERNAL_ERROR, "Column scan", "A column is shorter than its table");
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
