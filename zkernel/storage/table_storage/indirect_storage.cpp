#include "zkernel/storage/table_storage/indirect_storage.h"

#include <algorithm>

#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

INTERFACE_ITEM const* TableStorage_Indirect::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {0, 0}};
  return kTable;
}

bool TableStorage_Indirect::get_IsReadOnly() const {
  DbStorage* storage = mHost ? mHost->get_DbStorage() : nullptr;
  VolumeOnFile* description = storage ? storage->get_Volume(0) : nullptr;
  return description && description->get_IsReadOnly();
}

void TableStorage_Indirect::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular indirect table");
}

smart_ptr<I_File> TableStorage_Indirect::MakeFile(uint16_t kind) const {
  if (kind == 5 || kind == 6) return smart_ptr<I_File>(new File_RAM());
  return nullptr;
}

void TableStorage_Indirect::put_Selection(smart_ptr<I_Set> set) {
  if (!set) {
    put_SelectionBits(nullptr);
    return;
  }
  if (set->get_Kind() == kBitSetKind)
    put_SelectionBits(smart_ptr<BitSet>(static_cast<BitSet*>(set.get())));
  else if (set->get_Kind() == kArraySetKind)
    put_SelectionArray(smart_ptr<ArraySet>(static_cast<ArraySet*>(set.get())));
}

// ---------------------------------------------------------------------------

bool TableStorage_ArraySet::get_Exists() const {
  StGlobalEngineLock engine;
  return static_cast<bool>(mItems);
}

uint64_t TableStorage_ArraySet::get_Size() const {
  StGlobalEngineLock engine;
  return uint64_t{get_RecordCount()} * 4;
}

void TableStorage_ArraySet::put_PhysicalRecordCount(uint32_t count) {
  if (!mItems || count >= mItems->get_Count()) return;
  mItems->SetItemsCount(count);
  mPosition = std::min(mPosition, count);
}

void TableStorage_ArraySet::AddRecordID(uint32_t record) {
  if (!mItems) mItems = smart_ptr<ArraySet>(new ArraySet(0));
  mItems->Append(record);
  mPosition = mItems->get_Count();
}

uint32_t TableStorage_ArraySet::DeleteRecordID(uint32_t position) {
  if (position == 0 || position > get_RecordCount()) return mPosition;
  mItems->RemoveAt(position);
  mPosition = position > mItems->get_Count() ? position - 1 : position;
  return mPosition;
}

uint32_t TableStorage_ArraySet::LastRecordID() {
  mPosition = get_RecordCount();
  return mPosition == 0 ? 0 : At(mPosition);
}

uint32_t TableStorage_ArraySet::NextRecordID() {
  if (mPosition >= get_RecordCount()) return 0;
  return At(++mPosition);
}

uint32_t TableStorage_ArraySet::PrevRecordID() {
  if (mPosition <= 1 || mPosition > get_RecordCount()) return 0;
  return At(--mPosition);
}

uint32_t TableStorage_ArraySet::GoToRecordID(uint32_t position) {
  if (position == 0 || position > get_RecordCount()) return 0;
  mPosition = position;
  return At(position);
}

bool TableStorage_ArraySet::get_RecordExists(uint32_t record) const {
  return mItems && mItems->Include(record);
}

void TableStorage_ArraySet::KeepRange(uint32_t from, uint32_t to) {
  if (!mItems) return;
  smart_ptr<ArraySet> kept(new ArraySet(0));
  for (uint32_t i = from; from != 0 && i <= to && i <= mItems->get_Count(); ++i) kept->Append(At(i));
  mItems = kept;
  mPosition = std::min(mPosition, mItems->get_Count());
}

void TableStorage_ArraySet::put_SelectionBits(smart_ptr<BitSet> bits) {
  smart_ptr<ArraySet> items(new ArraySet(0));
  if (bits) items->AppendBitSetPositions(*bits);
  put_SelectionArray(items);
}

void TableStorage_ArraySet::put_SelectionArray(smart_ptr<ArraySet> items) {
  mItems = std::move(items);
  mPosition = get_RecordCount() == 0 ? 0 : 1;
}

uint32_t TableStorage_ArraySet::get_RecIDAt(uint32_t position) const {
  return position == 0 ? 0 : At(position);
}

// ---------------------------------------------------------------------------

uint64_t TableStorage_BitSet::get_Size() const {
  StGlobalEngineLock engine;
  return mBits ? (uint64_t{mBits->get_MaxValue()} + 7) / 8 : 0;
}

void TableStorage_BitSet::put_PhysicalRecordCount(uint32_t count) {
  if (!mBits || count >= mBits->get_MaxValue()) return;
  mBits->ClearBits(count + 1, UINT32_MAX);
  mBits->RefreshCount_1();
}

void TableStorage_BitSet::AddRecordID(uint32_t record) {
  if (record == 0) return;
  if (!mBits || record > mBits->get_MaxValue()) {
    // Bit sets do not grow: the members move into one that holds the id.
    smart_ptr<BitSet> grown(new BitSet(record));
    if (mBits) {
      smart_ptr<I_SetIterator> walk = mBits->MakeNewIterator();
      for (bool more = walk->First(); more; more = walk->Next()) grown->Append(**walk);
    }
    mBits = grown;
  }
  mBits->Append(record);
}

uint32_t TableStorage_BitSet::DeleteRecordID(uint32_t record) {
  if (mBits && record != 0 && record <= mBits->get_MaxValue()) mBits->Remove(record);
  return record;
}

bool TableStorage_BitSet::get_RecordExists(uint32_t record) const {
  return mBits && mBits->get_Count() != 0 && record >= 1 && record <= mBits->get_MaxValue() &&
         mBits->Include(record);
}

smart_ptr<BitSet> TableStorage_BitSet::get_Records() const {
  return mBits ? smart_ptr<BitSet>(new BitSet(*mBits)) : nullptr;
}

uint32_t TableStorage_BitSet::get_RecIDAt(uint32_t position) const {
  return mBits && position != 0 ? mBits->FindNth_1_Bit(position) : 0;
}

uint32_t TableStorage_BitSet::get_PositionOf(uint32_t record) const {
  if (!get_RecordExists(record)) return 0;
  return mBits->CountInRange(1, record);
}

uint32_t TableStorage_BitSet::get_NextRecID(uint32_t record) const {
  if (!mBits || record >= mBits->get_MaxValue()) return 0;
  return mBits->get_Bits().FindNext(record + 1, true);
}

uint32_t TableStorage_BitSet::get_PrevRecID(uint32_t record) const {
  if (!mBits || record <= 1) return 0;
  return mBits->get_Bits().FindPrev(record - 1, true);
}

smart_ptr<ArraySet> TableStorage_BitSet::get_RecIDs() const {
  smart_ptr<ArraySet> items(new ArraySet(get_RecordCount()));
  if (mBits) items->AppendBitSetPositions(*mBits);
  return items;
}

// ---------------------------------------------------------------------------

TableStorage_Join_Array::TableStorage_Join_Array(uint32_t tableCount)
    : mTableCount(tableCount), mRows(new ArraySet(128)) {
  mTables.reserve(10);
}

INTERFACE_ITEM const* TableStorage_Join_Array::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {TableStorage_Indirect::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {0, 0}};
  return kTable;
}

void TableStorage_Join_Array::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular join-array-table");
}

uint32_t TableStorage_Join_Array::get_TablePosition(I_JoinedTable const* table) const {
  auto const found = std::find(mTables.begin(), mTables.end(), table);
  return found == mTables.end() ? 0 : static_cast<uint32_t>(found - mTables.begin()) + 1;
}

std::vector<uint32_t>& TableStorage_Join_Array::get_CurrentRecIDs() {
  if (mCurrent.size() != mTableCount) mCurrent.assign(mTableCount, 0);
  return mCurrent;
}

void TableStorage_Join_Array::put_PhysicalRecordCount(uint32_t count) {
  if (!mRows) mRows = smart_ptr<ArraySet>(new ArraySet(0));
  uint64_t const items = uint64_t{count} * mTableCount;
  if (items > UINT32_MAX) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Too many join rows");
  if (items > mRows->get_MaxCount()) mRows->Resize(static_cast<uint32_t>(items));
  if (items > mRows->get_Count()) {
    // New rows name no records yet.
    while (mRows->get_Count() < items) mRows->Append(0);
  } else {
    mRows->SetItemsCount(static_cast<uint32_t>(items));
  }
  mRow = std::min(mRow, count);
}

smart_ptr<I_File> TableStorage_Join_Array::MakeFile(uint16_t kind) const {
  return kind == 5 ? smart_ptr<I_File>(new File_RAM()) : nullptr;
}

void TableStorage_Join_Array::AddRecordID(uint32_t record) {
  if (!mRows) mRows = smart_ptr<ArraySet>(new ArraySet(0));
  mRows->Append(record);
}

uint32_t TableStorage_Join_Array::DeleteRecordID(uint32_t row) {
  uint32_t const count = get_RecordCount();
  if (row == 0 || row > count) return 0;
  mRows->RemoveAt((row - 1) * mTableCount + 1, mTableCount);
  mRow = row == count ? row - 1 : row;
  return mRow;
}

uint32_t TableStorage_Join_Array::FirstRecordID() {
  if (get_RecordCount() == 0) return 0;
  return mRow = 1;
}

uint32_t TableStorage_Join_Array::LastRecordID() {
  uint32_t const count = get_RecordCount();
  if (count == 0) return 0;
  return mRow = count;
}

uint32_t TableStorage_Join_Array::NextRecordID() {
  if (mRow >= get_RecordCount()) return 0;
  return ++mRow;
}

uint32_t TableStorage_Join_Array::PrevRecordID() {
  if (mRow <= 1 || mRow > get_RecordCount()) return 0;
  return --mRow;
}

uint32_t TableStorage_Join_Array::GoToRecordID(uint32_t row) {
  if (row > get_RecordCount()) return 0;
  return mRow = row;
}

void TableStorage_Join_Array::CopyRow(ArraySet& target, uint32_t row) const {
  for (uint32_t column = 0; column < mTableCount; ++column) target.Append(get_RowItem(row - 1, column));
}

void TableStorage_Join_Array::KeepRange(uint32_t from, uint32_t to) {
  if (from == 0) {
    mRows = nullptr;
    mRow = 0;
    return;
  }
  smart_ptr<ArraySet> kept(new ArraySet(0));
  for (uint32_t row = from; row <= to && row <= get_RecordCount(); ++row) CopyRow(*kept, row);
  mRows = kept;
  mRow = std::min(mRow, get_RecordCount());
}

smart_ptr<BitSet> TableStorage_Join_Array::get_Records() const {
  uint32_t const count = get_RecordCount();
  smart_ptr<BitSet> rows(new BitSet(count));
  if (count != 0) rows->SetItemsInRange(1, count);
  return rows;
}

void TableStorage_Join_Array::put_SelectionBits(smart_ptr<BitSet> rows) {
  smart_ptr<ArraySet> kept(new ArraySet(0));
  for (uint32_t row = 1; rows && row <= get_RecordCount(); ++row)
    if (row <= rows->get_MaxValue() && rows->Include(row)) CopyRow(*kept, row);
  mRows = kept;
  mRow = get_RecordCount() == 0 ? 0 : 1;
}

void TableStorage_Join_Array::put_SelectionArray(smart_ptr<ArraySet> rows) {
  smart_ptr<ArraySet> kept(new ArraySet(0));
  for (uint32_t i = 1; rows && i <= rows->get_Count(); ++i) {
    uint32_t const row = (*rows)(i);
    if (row >= 1 && row <= get_RecordCount()) CopyRow(*kept, row);
  }
  mRows = kept;
  mRow = get_RecordCount() == 0 ? 0 : 1;
}

void TableStorage_Join_Array::AppendPair(uint32_t left, uint32_t right) {
  AddRecordID(left);
  AddRecordID(right);
}

void TableStorage_Join_Array::AppendRow(uint32_t const* ids) {
  for (uint32_t column = 0; column < mTableCount; ++column) AddRecordID(ids[column]);
}

void TableStorage_Join_Array::TakeRows(TableStorage_Join_Array& other) {
  if (other.mTableCount != mTableCount || Items() != 0)
    TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, u"join rows taken by a storage of another width or with rows");
  if (other.Items() == 0) return;
  mRows = std::move(other.mRows);
  other.mRows = smart_ptr<ArraySet>(new ArraySet(0));
  other.mRow = 0;
}

void TableStorage_Join_Array::ReadRow(uint32_t* ids) const {
  for (uint32_t column = 0; column < mTableCount; ++column)
    ids[column] = mRow == 0 ? 0 : get_RowItem(mRow - 1, column);
}

void TableStorage_Join_Array::put_Row(uint32_t row, uint32_t const* ids) {
  for (uint32_t column = 0; column < mTableCount; ++column)
    (*mRows)((row - 1) * mTableCount + column + 1) = ids[column];
}

void TableStorage_Join_Array::SortRows(I_Set const& order) {
  if (!mRows) return;
  if (order.get_IsEmpty()) {
    mRows = nullptr;
    mRow = 0;
    return;
  }
  smart_ptr<ArraySet> sorted(new ArraySet(0));
  smart_ptr<I_SetIterator> walk = order.MakeNewIterator();
  uint32_t const count = get_RecordCount();
  for (bool more = walk->First(); more; more = walk->Next()) {
    uint32_t const row = **walk;
    if (row >= 1 && row <= count) CopyRow(*sorted, row);
  }
  mRows = sorted;
  mRow = std::min(mRow, get_RecordCount());
}

smart_ptr<I_Set> TableStorage_Join_Array::get_TableRecords(uint32_t table) const {
  if (!mRows || table == 0 || table > mTables.size()) return nullptr;
  smart_ptr<I_Set> records = mTables[table - 1]->SelectNoneRecords();
  for (uint32_t row = 0; records && row < get_RecordCount(); ++row)
    records->Append(get_RowItem(row, table - 1));
  return records;
}

smart_ptr<I_Set> TableStorage_Join_Array::MapRowsToTable(uint32_t table, I_Set const& rows) const {
  if (!mRows || table == 0 || table > mTables.size()) return nullptr;
  smart_ptr<I_Set> records = mTables[table - 1]->SelectNoneRecords();
  smart_ptr<ArraySet> ids = ColumnOfRows(table, rows);
  for (uint32_t i = 1; records && i <= ids->get_Count(); ++i) records->Append((*ids)(i));
  return records;
}

smart_ptr<ArraySet> TableStorage_Join_Array::ColumnOfRows(uint32_t column, I_Set const& rows) const {
  smart_ptr<ArraySet> ids(new ArraySet(0));
  if (column == 0 || column > mTableCount) return ids;
  smart_ptr<I_SetIterator> walk = rows.MakeNewIterator();
  uint32_t const count = get_RecordCount();
  for (bool more = walk->First(); more; more = walk->Next()) {
    uint32_t const row = **walk;
    if (row >= 1 && row <= count) ids->Append(get_RowItem(row - 1, column - 1));
  }
  return ids;
}

}  // namespace tqr
