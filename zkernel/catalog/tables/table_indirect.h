// A table whose rows are records of another table, the base, in an order of
// its own: the result of a query over one table, of set operations, of a
// walk over links, or of a join. It owns no data: it keeps a list of base
// record ids (or, over a join, the join's rows with an order map), columns
// that mirror base columns or are calculated, and passes reads and changes
// through to the base. Sorting, DISTINCT, LIMIT and OFFSET and filtering
// rearrange or shorten the list and never touch the base.
//
// Rows outside join mode are positions 1..count in the list; the record
// buffer holds the base record id of the current row. In join mode a row is
// a row of the join storage, taken through the order map after a sort.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/catalog/tables/indirect_rows.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

class Table_Join;

// Whether a result's column shows a table's column that the table has
// converted (MODIFY, CHANGE) or dropped since: such a column shares the
// storage of a column that is gone, and nothing may read it any more.
bool ShowsColumnGone(I_Field& column);
// The first column of `table` that shows such a column; null when none does.
smart_ptr<I_Field> FirstColumnGone(I_Table& table);

// The type of a result column that shows values of `type`: record and
// object ids and enumerated values show as the numbers they are.
uint32_t ResultColumnType(uint32_t type);

// The rows kept by LIMIT and OFFSET over `count` rows: positions `first` to
// `last` (from 1); none when `first` is 0.
struct LimitRange {
  uint32_t first = 0;
  uint32_t last = 0;
};
LimitRange ComputeLimitRange(uint32_t count, uint32_t limit, uint32_t offset);

// The order of record ids that are not ascending: the order a sort by the
// base field alone, in that direction, gives them.
struct FilterOrder {
  I_Field const* field = nullptr;
  bool ascending = true;
};

// What a WHERE condition selects of a base table: made once per indirect
// table and asked again for each new condition.
class I_FilterResolver {
 public:
  virtual ~I_FilterResolver() = default;
  // The base record ids that satisfy `condition` in `context`, in ascending
  // order unless get_LastOrder names another; null when none does.
  virtual smart_ptr<I_Set> Resolve(I_ENode* condition, void* context) = 0;
  // The order of the last answer of Resolve; no field for ascending ids.
  virtual FilterOrder get_LastOrder() const { return {}; }
};
// Makes the resolver of a condition over a base table.
using FilterResolverFactory =
    std::function<std::unique_ptr<I_FilterResolver>(Table& base, I_ENode* condition)>;

// The resolver that asks the condition of every base record: a record is
// selected when the condition answers a non-zero, non-NULL integer for it.
std::unique_ptr<I_FilterResolver> MakeScanFilterResolver(Table& base);

// A column of a result table that shows a base field as it is, under a
// name (empty: the field's own). The name is borrowed from the select item
// that gives it, which outlives the list of a table being made.
struct ShownColumn {
  I_Field* field;
  String const& name;
};

// A query makes one per run and drops it with its cursor: it comes from the
// object pool, which spares the heap a block of over a kilobyte each time.
class Table_Indirect : public Table, public PooledBlocks {
 public:
  // `base` must not be null. Storage kind 4 keeps a list of base record ids
  // in an order of its own; kind 3 a bit set of them, whose rows are always
  // in ascending record-id order; kind 5 shows the rows of a base join table
  // (its join storage). Other kinds raise xFeatureError.
  Table_Indirect(smart_ptr<Table> base, String name, int32_t id, uint32_t storageKind);
  ~Table_Indirect() override;

  smart_ptr<Table> const& get_BaseTable() const { return mBase; }
  bool get_IsJoin() const { return mJoin; }

  // ---- replaced operations of the table
  const String& get_Name() const override;
  bool get_IsTemporary() const override;
  bool get_IsIndirect() const override { return true; }
  uint32_t get_PhysicalRecordCount() const override;
  uint32_t get_RecordCount() const override;
  uint32_t get_RecID() const override;
  bool put_RecID(uint32_t row) override;
  smart_ptr<I_Field> CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> options) override;
  void DropField(smart_ptr<I_Field> column) override;
  void SetBlank(EValueAccess access) override;
  uint32_t AddRecord() override;
  using Table::DeleteAllRecords;
  using Table::DeleteRecord;
  using Table::UpdateAllRecords;
  using Table::UpdateRecord;
  void DeleteRecord(uint32_t row) override;
  void UpdateRecord(uint32_t row) override;
  void DeleteAllRecords(smart_ptr<I_Set> rows) override;
  void UpdateAllRecords(smart_ptr<I_Set> rows) override;
  void Truncate() override;
  bool FirstRecord() override;
  bool LastRecord() override;
  bool NextRecord() override;
  bool PrevRecord() override;
  // Base record ids of the rows (outside join mode, in row order); join rows
  // in join mode.
  smart_ptr<I_Set> SelectAllRecordIDs() const override;
  // Sorts the rows of the set (all rows without one) of base record ids; with
  // no order, or an empty one, by every column ascending. Rows over a bit set
  // cannot take an order: xFeatureError, and the rows stay.
  smart_ptr<ArraySet> Sort(smart_ptr<I_Set> set, smart_ptr<SortOrder> order, bool distinct) override;
  void OnDatabaseDestroy() override;
  void put_Label(String const& alias) override { mAlias = alias; }
  String get_Label() const override { return mAlias; }
  void CheckRecordExists(uint32_t recID) const override;
  void LoadCurrentRecord() override;

  // Record locks are the base's, on base record ids; without a base nothing
  // is locked. This table keeps no lock file of its own.
  std::unique_ptr<LockConflict> LockRecord(uint32_t recID, ELockKind kind, uint32_t owner) override;
  bool UnlockRecord(uint32_t recID, uint32_t owner) override;
  // The rows of the set (without a set outside join mode: every row), all or
  // none: first the records that the calculated columns read for them (each
  // column's expression locks what it reaches), then the base records. A
  // refusal answers the conflict and gives back what this call took.
  std::unique_ptr<LockConflict> LockRecords(I_Set const* set, ELockKind kind, uint32_t owner) override;
  // Releases the same records; true when every release succeeded. The base
  // records are released even when a column's are not, so that no lock is
  // left behind by a failure elsewhere.
  bool UnlockRecords(I_Set const* set, uint32_t owner) override;
  bool get_IsRecordFreeToLock(uint32_t recID) override;
  smart_ptr<I_Set> LockedRecords(I_Set const* set, ELockKind kind, uint32_t owner) override;
  uint32_t get_RecordLockKind(uint32_t recID) override;

  // ---- the statement layer's operations
  // Takes the current row out of the rows after its base record was deleted;
  // a lock owner other than 0 first gives up its lock on the base record.
  void RemoveCurrentRow(uint32_t lockOwner);
  // Drops a temporary base table made for the query.
  void ReleaseTemporaryBase();

  // ---- sharing between runs
  // The result table the last run over `base` left (Park) when it has
  // exactly these columns and nothing changed the database's schema since;
  // it comes back holding its base again, with no rows, filter, order or
  // label. Null otherwise.
  static smart_ptr<Table_Indirect> TakeSpare(Table& base, std::span<ShownColumn const> columns);
  // Keeps the table in its base's spare place when no one else holds it or
  // any of its columns and it only shows base fields of a stored table;
  // otherwise it goes as usual. It lets its base go while it waits.
  static void Park(smart_ptr<Table_Indirect> table);

  // Columns.
  void AddAllBaseFields();
  // Outside join mode a proxy of `field` named `name`; in join mode a proxy
  // of every base column that reads the same column (and, with a join column
  // index other than 0, comes from that joined table).
  void AddField(I_Field* field, String const& name, int32_t joinColumnIndex);
  smart_ptr<I_Field> MirrorField(I_Field* field, String const& name);
  // A calculated column whose formula is the node; null when the node's
  // results have no storage type.
  smart_ptr<I_Field> AddExpressionColumn(smart_ptr<I_ENode> node, String const& name);
  void RemoveLastFields(uint32_t count);
  // The base column a proxy column mirrors; null for another column.
  I_Field* get_BaseFieldOf(I_Field const* column) const;

  // Row shaping.
  void put_SortOrder(smart_ptr<SortOrder> order) { mSortOrder = std::move(order); }
  smart_ptr<SortOrder> const& get_SortOrder() const { return mSortOrder; }
  void put_Distinct(bool distinct) { mDistinct = distinct; }
  bool get_Distinct() const { return mDistinct; }
  bool get_DuplicatesRemoved() const { return mDuplicatesRemoved; }
  void RemoveDuplicates();
  void ApplyLimit(uint32_t limit, uint32_t offset);
  // Replaces the filter; `noRows` stands for a statement that asks for no
  // rows at all. Without a resolver or a resolver factory the condition is
  // asked of every base record.
  void put_Filter(smart_ptr<I_ENode> condition, void* context, bool noRows = false);
  smart_ptr<I_ENode> const& get_Filter() const { return mFilter; }
  void put_FilterResolverFactory(FilterResolverFactory factory) { mResolverFactory = std::move(factory); }
  // The resolver itself, for a caller that filters at once: no factory is
  // kept for it (a function object of counted captures is a heap block). The
  // caller may keep it and give it to the tables of its later runs too.
  void put_FilterResolver(std::shared_ptr<I_FilterResolver> resolver) {
    mResolver = std::move(resolver);
    mResolverFactory = nullptr;
  }

  // The rows in order as base record ids (outside join mode) or join rows.
  std::vector<uint32_t> get_Rows() const;
  // The current row number: the list position, or the map position in
  // join mode with an order map, or the join row; 0 when none.
  uint32_t get_CurrentRow() const;

  // Join helpers (join mode only; joined tables count from 1).
  String get_JoinTableName(uint32_t table) const;
  uint32_t get_JoinRecID(uint32_t table) const;
  uint32_t get_NextJoinRecID(uint32_t table) const;
  uint32_t get_PrevJoinRecID(uint32_t table) const;
  smart_ptr<ArraySet> const& get_OrderMap() const { return mOrderMap; }

 private:
  struct Proxy {
    smart_ptr<I_Field> column;
    smart_ptr<I_Field> base;
    // The column's references once the table alone holds it: more at Park
    // means someone else still reads it.
    uint32_t ownRefs = 0;
  };
  // The schema count that the table waits under in its base's spare place;
  // 0 when it may not wait there.
  uint64_t ParkingStamp() const;
  bool ShowsExactly(std::span<ShownColumn const> columns) const;

  // The base record id of a row (0: the current row); 0 when none.
  uint32_t RowRecID(uint32_t row) const;
  uint32_t RowCount() const;
  // Makes the join row at map or storage position current and loads it.
  bool SetJoinRow(uint32_t row);
  bool SetListPosition(uint32_t position);
  // Removes the row at a position and keeps the current row current (the
  // next one when it was the row removed).
  void RemoveRow(uint32_t position);
  // Writes an order map into the join storage and hands the storage to the
  // base table.
  void FlushOrderMap();
  void ReplaceRows(smart_ptr<ArraySet> rows);
  // Whether the rows are still the list the filter found in the order the
  // sort asks: one item on the base field of that order, in its direction,
  // over the same list and the same base records.
  bool RowsFollow(SortOrder const& order) const;
  bool IsCalculated(I_Field const* column) const;
  // Whether the buffer still holds what loading the base record would give:
  // it was loaded from that record, nothing changed the base's records or
  // the schema since, no column was changed or is calculated (an expression
  // may read other tables), and the base's record key is still usable.
  bool HoldsLoaded(uint32_t recID) const;
  uint64_t SchemaStamp() const;
  static uint64_t SchemaStampOf(Table const& base);
  // The base's data changes, a join's with those of its tables added: the
  // same while none of them changed a record.
  uint64_t RowsChanges() const;
  // The base as a join, or null when it is none.
  static Table_Join const* JoinOf(Table const& base);
  // Refuses a load after a change of the schema took away a column that a
  // column of this table shows (FirstColumnGone); answers the schema stamp
  // it checked.
  uint64_t CheckColumnsStillShown();
  void ClearDirtyMarks();
  // The calculated columns take their values of the base record.
  void RecomputeCalculated(uint32_t recID);
  // The expressions of the calculated columns, in column order.
  std::vector<I_ENode*> CalculatedNodes() const;

  smart_ptr<Table> mBase;
  smart_ptr<SortOrder> mSortOrder;
  bool mDistinct = false;
  bool mDuplicatesRemoved = false;
  bool mJoin = false;
  bool mDatabaseGone = false;
  // Null in join mode.
  std::unique_ptr<IndirectRows> mRowList;
  smart_ptr<TableStorage_Join_Array> mJoinStorage;
  smart_ptr<I_ENode> mFilter;
  std::shared_ptr<I_FilterResolver> mResolver;
  FilterResolverFactory mResolverFactory;
  String mAlias;
  smart_ptr<ArraySet> mOrderMap;
  uint32_t mMapPosition = 0;
  std::vector<smart_ptr<I_Field>> mRecIDColumns;
  std::vector<Proxy> mProxies;
  // The base record last loaded whole into the buffer (0: none, or the
  // buffer changed since), with the base's data count and the schema count
  // of then.
  uint32_t mLoadedRecID = 0;
  uint64_t mLoadedChanges = 0;
  uint64_t mLoadedSchema = 0;
  // The schema count when the columns were last found to be still their
  // tables' own; a load after a change looks again.
  uint64_t mColumnsCheckedSchema = 0;
  // Set when the filter found the rows among the base's records: each row
  // is a record that exists while the base's data count stays where it was
  // then (orders and subsets of the rows keep that true).
  bool mRowsExist = false;
  uint64_t mRowsExistChanges = 0;
  // A join's: its changes when it was made, when every row's records
  // existed; a load after a change looks again.
  uint64_t mJoinRowsChanges = 0;
  // Worked out once a base is set: the rows' changes are asked per load.
  Table_Join const* mBaseJoin = nullptr;
  // The list the filter found in the order of a sort by one base field (no
  // field: ascending ids), its count then, and the base's data changes then.
  FilterOrder mRowsOrder;
  smart_ptr<ArraySet> mOrderedRows;
  uint32_t mOrderedCount = 0;
  uint64_t mOrderedChanges = 0;
  // While the table waits in its base's spare place: the schema count of
  // then.
  uint64_t mParkedSchema = 0;
};

}  // namespace tqr
