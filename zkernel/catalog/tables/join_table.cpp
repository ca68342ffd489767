#include "zkernel/catalog/tables/join_table.h"

#include <string>
#include <utility>

#include "zkernel/access/sorting/table_sorter.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

smart_ptr<I_Set> JoinSource::SelectNoneRecords() const {
  smart_ptr<I_RowSet> none = mTable->SelectNoneRecords();
  smart_ptr<I_Set> set = none ? none->get_Set() : nullptr;
  return set ? set : smart_ptr<I_Set>(new BitSet(mTable->get_PhysicalRecordCount()));
}

Table_Join::Table_Join(I_DatabaseEx* database, String name, int32_t id)
    : Table(database, std::move(name), id, kTableStorage_Join, kTblResultTable) {}

Table_Join::~Table_Join() {
  StGlobalEngineLock lock;
  // A join's table leaves its database's list of held result tables itself:
  // whoever held it last need not drop it.
  if (I_DatabaseEx* database = get_DatabaseEx()) database->LeaveHeldResultTable(this);
  mJoinStorage = nullptr;
  if (auto* record = dynamic_cast<Record_Join*>(get_Record())) record->put_JoinStorage(nullptr);
}

// ---- the sources

smart_ptr<TableStorage_Join_Array> Table_Join::MakeJoinStorage(std::vector<smart_ptr<Table>> const& sources) {
  StGlobalEngineLock lock;
  smart_ptr<TableStorage_Join_Array> storage(
      new TableStorage_Join_Array(static_cast<uint32_t>(sources.size())));
  for (smart_ptr<Table> const& table : sources) {
    if (!table) ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, __func__, __LINE__);
    mSources.push_back(std::make_unique<JoinSource>(table));
    storage->AddTable(mSources.back().get());
  }
  put_Storage(smart_ptr<I_Storage>(storage.get()));
  return storage;
}

uint32_t Table_Join::get_SourceCount() const {
  StGlobalEngineLock lock;
  return mJoinStorage ? mJoinStorage->get_TableCount() : 0;
}

Table* Table_Join::get_SourceTable(uint32_t position) const {
  StGlobalEngineLock lock;
  if (!mJoinStorage) return nullptr;
  // Asked for every join row read: JoinSource, being final, is told by its
  // exact type without a walk of the class tree.
  auto const* source = ExactCast<JoinSource const>(mJoinStorage->get_Table(position));
  return source ? &source->get_Table() : nullptr;
}

Table& Table_Join::Source(uint32_t position) const {
  Table* table = get_SourceTable(position);
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "a join row names a record of no source table");
  return *table;
}

std::vector<uint32_t> Table_Join::RowRecIDs(uint32_t row) const {
  StGlobalEngineLock lock;
  if (!mJoinStorage || row == 0 || row > mJoinStorage->get_RecordCount()) return {};
  RecIDs ids(mJoinStorage->get_TableCount());
  for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = mJoinStorage->get_RowItem(row - 1, i);
  return ids;
}

// ---- replaced operations

smart_ptr<I_Field> Table_Join::CreateField(const String&, uint32_t, uint16_t,
                                           smart_ptr<I_PropertyContainer>) {
  return nullptr;
}

smart_ptr<I_Field> Table_Join::ConvertField(smart_ptr<I_Field> field, uint32_t, uint16_t,
                                            smart_ptr<I_PropertyContainer>) {
  return field;
}

uint32_t Table_Join::AddRecord() {
  StGlobalEngineLock lock;
  return 0;
}

void Table_Join::UpdateRecord(uint32_t row) {
  StGlobalEngineLock lock;
  RecIDs ids = RowRecIDs(row);
  if (row == 0 && mJoinStorage) {
    // The join storage's current row (none reads as all zeros).
    ids.assign(mJoinStorage->get_TableCount(), 0);
    mJoinStorage->ReadRow(ids.data());
  }
  // Each changed field hands its value to the field it mirrors, in the
  // source table whose record the row holds; the sources then write them.
  std::vector<I_Field*> handed;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
    I_FieldEx* field = FieldEx(i);
    if (!field || field->get_IsMethod() || !field->get_IsDirty()) continue;
    int32_t const column = field->get_JoinColumnIndex();
    if (column <= 0 || static_cast<uint32_t>(column) > ids.size() || ids[column - 1] == 0) continue;
    smart_ptr<I_FieldEx> owner = field->get_StorageOwner();
    if (!owner || owner.get() == field || owner->get_TablePtr() != &Source(static_cast<uint32_t>(column)))
      continue;
    owner->put_Value(field->get_Value());
    handed.push_back(field);
  }
  // Inside a statement its journal takes the sources back; alone, the row
  // keeps a journal of its own for as long as it is written.
  ChangeJournal own;
  bool const alone = ChangeJournal::Current() == nullptr;
  struct StOwnJournal {
    ChangeJournal* journal;
    explicit StOwnJournal(ChangeJournal* j) : journal(j) {
      if (journal) ChangeJournal::put_Current(journal);
    }
    ~StOwnJournal() {
      if (journal) ChangeJournal::put_Current(nullptr);
    }
    StOwnJournal(StOwnJournal const&) = delete;
    StOwnJournal& operator=(StOwnJournal const&) = delete;
  };
  try {
    StOwnJournal const current(alone ? &own : nullptr);
    for (uint32_t i = 0; i < ids.size(); ++i)
      if (ids[i] != 0) Source(i + 1).UpdateRecord(ids[i]);
  } catch (xException const&) {
    for (I_Field* field : handed) field->put_IsDirty(false);
    // What the sources cannot take back leaves their databases refusing
    // commits; the write's own error is the one that passes.
    if (alone)
      for (I_Database* database : own.UndoAll().databases) RefuseCommitsOf(database);
    throw;
  }
  for (I_Field* field : handed) field->put_IsDirty(false);
}

void Table_Join::DeleteAllRecords(smart_ptr<I_Set>) {
  StGlobalEngineLock lock;
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delete record using join-table");
}

void Table_Join::Truncate() {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for join-table");
}

smart_ptr<ArraySet> Table_Join::Sort(smart_ptr<I_Set>, smart_ptr<SortOrder> order, bool) {
  StGlobalEngineLock lock;
  smart_ptr<I_RowSet> rows = SortRecords(std::move(order));
  smart_ptr<I_Set> set = rows ? rows->get_Set() : nullptr;
  if (auto* array = dynamic_cast<ArraySet*>(set.get())) return smart_ptr<ArraySet>(array);
  smart_ptr<ArraySet> listed(new ArraySet(set ? set->get_Count() : 0));
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) listed->Append(**walk);
  return listed;
}

smart_ptr<I_RowSet> Table_Join::SortRecords(smart_ptr<SortOrder> order) {
  smart_ptr<TableStorage_Join_Array> rows = mJoinStorage;
  smart_ptr<ArraySet> sorted;
  if (rows && order && order->GetSortItemCount() != 0) {
    smart_ptr<I_TableSorter> sorter = MakeNewJoinSorter(
        smart_ptr<I_TableEx>(this),
        [rows](uint32_t row, uint32_t table) {
          return row < rows->get_RecordCount() && table < rows->get_TableCount()
                     ? rows->get_RowItem(row, table)
                     : 0;
        },
        order, false, get_SortSources());
    sorter->Sort();
    sorted = sorter->get_Result();
  }
  if (!sorted) {
    // Nothing to order by: the rows in their own order.
    uint32_t const count = rows ? rows->get_RecordCount() : 0;
    sorted = smart_ptr<ArraySet>(new ArraySet(count));
    for (uint32_t row = 1; row <= count; ++row) sorted->Append(row);
  }
  return MakeNewRowSet(smart_ptr<I_Set>(sorted.get()));
}

void Table_Join::put_Storage(smart_ptr<I_Storage> storage) {
  StGlobalEngineLock lock;
  mJoinStorage = dynamic_cast<TableStorage_Join_Array*>(storage.get());
  if (auto* record = dynamic_cast<Record_Join*>(get_Record())) record->put_JoinStorage(mJoinStorage);
  Table::put_Storage(std::move(storage));
}

void Table_Join::CheckRecordExists(uint32_t row) const {
  StGlobalEngineLock lock;
  RecIDs const ids = RowRecIDs(row);
  if (ids.empty())
    throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::to_string(row), std::string(mName.getBufferUtf8()));
  for (uint32_t i = 0; i < ids.size(); ++i)
    if (ids[i] != 0) Source(i + 1).CheckRecordExists(ids[i]);
}

// ---- record locks

namespace {

// Whether the owner holds the record's exclusive lock: a lock request of
// its own then changes nothing, and must not give it back.
bool HoldsExclusively(Table& table, uint32_t record, uint32_t owner) {
  if (table.get_RecordLockKind(record) < kLockWrite) return false;
  smart_ptr<ArraySet> one(new ArraySet(1));
  one->Append(record);
  return !table.LockedRecords(one.get(), kLockWrite, owner);
}

}  // namespace

bool Table_Join::Skips(SeenRecords* seen, uint32_t position, uint32_t record) const {
  if (record == 0) return true;
  if (!seen) return false;
  std::vector<bool>& records = (*seen)[&Source(position)];
  if (record >= records.size()) records.resize(record + 1);
  if (records[record]) return true;
  records[record] = true;
  return false;
}

std::unique_ptr<LockConflict> Table_Join::LockRowParts(uint32_t owner, ELockKind kind, RecIDs const& ids,
                                                       SeenRecords* seen, TakenLocks& taken) {
  for (uint32_t i = 0; i < ids.size(); ++i) {
    if (Skips(seen, i + 1, ids[i])) continue;
    Table& source = Source(i + 1);
    bool const held = HoldsExclusively(source, ids[i], owner);
    if (std::unique_ptr<LockConflict> conflict = source.LockRecord(ids[i], kind, owner)) return conflict;
    if (!held) taken.emplace_back(i + 1, ids[i]);
  }
  return nullptr;
}

void Table_Join::GiveBack(uint32_t owner, TakenLocks const& taken) {
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) Source(it->first).UnlockRecord(it->second, owner);
}

bool Table_Join::UnlockRowParts(uint32_t owner, RecIDs const& ids, SeenRecords* seen, bool answer) {
  for (uint32_t i = 0; i < ids.size(); ++i) {
    if (Skips(seen, i + 1, ids[i])) continue;
    answer = Source(i + 1).UnlockRecord(ids[i], owner);
  }
  return answer;
}

std::vector<uint32_t> Table_Join::RowsOf(I_Set const* set) const {
  std::vector<uint32_t> rows;
  uint32_t const count = mJoinStorage ? mJoinStorage->get_RecordCount() : 0;
  if (!set) {
    rows.reserve(count);
    for (uint32_t row = 1; row <= count; ++row) rows.push_back(row);
    return rows;
  }
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next())
      if (uint32_t const row = **walk; row >= 1 && row <= count) rows.push_back(row);
  return rows;
}

std::unique_ptr<LockConflict> Table_Join::LockRecord(uint32_t row, ELockKind kind, uint32_t owner) {
  StGlobalEngineLock lock;
  RecIDs const ids = RowRecIDs(row);
  if (ids.empty()) return nullptr;
  TakenLocks taken;
  std::unique_ptr<LockConflict> conflict = LockRowParts(owner, kind, ids, nullptr, taken);
  if (conflict) GiveBack(owner, taken);
  return conflict;
}

bool Table_Join::UnlockRecord(uint32_t row, uint32_t owner) {
  StGlobalEngineLock lock;
  RecIDs const ids = RowRecIDs(row);
  return !ids.empty() && UnlockRowParts(owner, ids, nullptr, false);
}

std::unique_ptr<LockConflict> Table_Join::LockRecords(I_Set const* set, ELockKind kind, uint32_t owner) {
  StGlobalEngineLock lock;
  // What the rows handled so far locked anew, so that a conflict gives
  // back exactly that.
  TakenLocks taken;
  SeenRecords seen;
  for (uint32_t row : RowsOf(set)) {
    std::unique_ptr<LockConflict> conflict = LockRowParts(owner, kind, RowRecIDs(row), &seen, taken);
    if (conflict) {
      GiveBack(owner, taken);
      return conflict;
    }
  }
  return nullptr;
}

// The records the same set locked, each once.
bool Table_Join::UnlockRecords(I_Set const* set, uint32_t owner) {
  StGlobalEngineLock lock;
  bool answer = false;
  SeenRecords seen;
  for (uint32_t row : RowsOf(set)) answer = UnlockRowParts(owner, RowRecIDs(row), &seen, answer);
  return answer;
}

smart_ptr<I_Set> Table_Join::LockedRecords(I_Set const*, ELockKind, uint32_t) {
  return nullptr;
}

uint32_t Table_Join::get_RecordLockKind(uint32_t row) {
  StGlobalEngineLock lock;
  RecIDs const ids = RowRecIDs(row);
  if (ids.empty() || ids[0] == 0) return 0;
  return Source(1).get_RecordLockKind(ids[0]);
}

}  // namespace tqr
