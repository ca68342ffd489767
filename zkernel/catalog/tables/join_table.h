// The table object of a join result. Its rows live in a join storage: each
// row has a record id of its own and, for each source table, the record id
// of the source record it joins (0 when the row has none of that source).
// Its fields share the columns of the source tables' fields, so that the
// join record reads each field of its source record of the current row.
//
// The join holds no data of its own: changes of a row are written to the
// source records, record locks are taken on the source records, and what a
// join cannot do (adding rows, deleting, truncating, new fields) is refused
// or does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zkernel/storage/table_storage/table_host.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

// One source of a join: the table whose record ids one column of the join
// rows holds.
class JoinSource final : public I_JoinedTable {
 public:
  explicit JoinSource(smart_ptr<Table> table) : mTable(std::move(table)) {}
  // An empty set of the source table's own kind.
  smart_ptr<I_Set> SelectNoneRecords() const override;
  Table& get_Table() const { return *mTable; }

 private:
  smart_ptr<Table> mTable;
};

class Table_Join final : public Table {
 public:
  // A result table in memory without storage until the sources come
  // (MakeJoinStorage) or a join storage is handed to it (put_Storage).
  Table_Join(I_DatabaseEx* database, String name, int32_t id);
  ~Table_Join() override;

  // ---- the sources
  // A new, empty join storage over the tables (in source order) becomes the
  // table's storage; the table keeps the sources as long as it lives.
  smart_ptr<TableStorage_Join_Array> MakeJoinStorage(std::vector<smart_ptr<Table>> const& sources);
  smart_ptr<TableStorage_Join_Array> const& get_JoinStorage() const { return mJoinStorage; }
  uint32_t get_SourceCount() const;
  // Source table at a position from 1; null outside, or for a source that
  // is not a table.
  Table* get_SourceTable(uint32_t position) const;
  // The source record ids of a row (from 1), in source order; empty for a
  // missing row.
  std::vector<uint32_t> RowRecIDs(uint32_t row) const;

  // ---- replaced operations of the table
  EStorageType get_StorageType() const override { return kStorage_RAM; }
  // No field is made: a join's fields come from its sources.
  smart_ptr<I_Field> CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> options) override;
  // The field given, unchanged.
  smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t typeCode, uint16_t flags,
                                  smart_ptr<I_PropertyContainer> properties);
  // Adds nothing and answers 0.
  uint32_t AddRecord() override;
  using Table::DeleteAllRecords;
  using Table::UpdateRecord;
  // The changed fields of the row (0: the join storage's current row) are
  // written to the source records they mirror; each source with a record in
  // the row updates it. The row is one change: a source that refuses its
  // record leaves the sources before it as they were.
  void UpdateRecord(uint32_t row) override;
  // Refused with xFeatureError ERR_FEATURE_NOT_SUPPORTED.
  void DeleteAllRecords(smart_ptr<I_Set> set) override;
  void Truncate() override;
  // Every join row, sorted by the order; the given set is not used.
  smart_ptr<ArraySet> Sort(smart_ptr<I_Set> set, smart_ptr<SortOrder> order, bool distinct) override;
  // The same as a row set, without the lock.
  smart_ptr<I_RowSet> SortRecords(smart_ptr<SortOrder> order);
  // The join storage follows the storage given; another kind leaves none.
  void put_Storage(smart_ptr<I_Storage> storage) override;
  // xTableError ERR_TABLE_RECORD_NOT_FOUND for a missing row (with the row
  // and the join's name), else the first source record that is missing
  // raises its own table's error.
  void CheckRecordExists(uint32_t row) const override;

  // ---- record locks, passed to the source records of the rows. A conflict
  // undoes what the call locked and is answered, not thrown.
  std::unique_ptr<LockConflict> LockRecord(uint32_t row, ELockKind kind, uint32_t owner) override;
  bool UnlockRecord(uint32_t row, uint32_t owner) override;
  // Null set: every row.
  std::unique_ptr<LockConflict> LockRecords(I_Set const* set, ELockKind kind, uint32_t owner) override;
  bool UnlockRecords(I_Set const* set, uint32_t owner) override;
  // None: the join keeps no list of its own.
  smart_ptr<I_Set> LockedRecords(I_Set const* set, ELockKind kind, uint32_t owner) override;
  // That of the first source's record of the row; 0 for a missing row.
  uint32_t get_RecordLockKind(uint32_t row) override;

 private:
  using RecIDs = std::vector<uint32_t>;
  // The source positions and record ids a request locked anew, in order.
  using TakenLocks = std::vector<std::pair<uint32_t, uint32_t>>;
  // The source records a request over many rows has handled, by table: a
  // record shared by many rows takes one lock, not one per row, so that a
  // large join never runs past the readers a lock word can count.
  using SeenRecords = std::unordered_map<Table const*, std::vector<bool>>;
  // Locks the source records of one row; empty positions, and records in
  // `seen` (when given), are left out.
  // What it locks anew is appended to `taken`; an exclusive lock the owner
  // held before is not, so that giving back never releases it.
  std::unique_ptr<LockConflict> LockRowParts(uint32_t owner, ELockKind kind, RecIDs const& ids,
                                             SeenRecords* seen, TakenLocks& taken);
  // A refused request gives back what it took, newest first.
  void GiveBack(uint32_t owner, TakenLocks const& taken);
  // The answer of the last record given back; `answer` when none is.
  bool UnlockRowParts(uint32_t owner, RecIDs const& ids, SeenRecords* seen, bool answer);
  // Whether the position's record is left out: empty, or seen before (and
  // from now on, seen).
  bool Skips(SeenRecords* seen, uint32_t position, uint32_t record) const;
  // The rows of the set that exist, in the set's order; every row without one.
  std::vector<uint32_t> RowsOf(I_Set const* set) const;
  // The source table at the position, or an internal error when the
  // position has none.
  Table& Source(uint32_t position) const;

  smart_ptr<TableStorage_Join_Array> mJoinStorage;
  std::vector<std::unique_ptr<JoinSource>> mSources;
};

}  // namespace tqr
