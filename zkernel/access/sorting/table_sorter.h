// Table and join sorters: a selection of a table's records (or a join
// result's rows) ordered by a sort order, given back as record ids with the
// positions where each group of equal sort keys begins.
//
// One sort item has two shortcuts: walking the field's index, or sorting the
// field's values with a value sorter. The general method is level by level
// over a map set: the first item's sort map gives every record a key, and
// each later item re-sorts only runs of equal keys, stopping once all keys
// differ. A later item without a sort map is sorted by comparing its values,
// so a missing map never leaves groups that claim an order they do not have.
// NULL sorts as a group of its own: first ascending, last descending.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/access/sorting/map_set.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/access/sorting/sort_source.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class I_Field;
class I_SetIterator;
class I_Value;

// What a table offers its sorter: the sort source of each field (that of the
// field owning the storage, for a field of a join result) and its compound
// indexes in the table's own order.
class I_SortSources : public I_Unknown {
 public:
  // Null when the field cannot be sorted.
  virtual smart_ptr<I_SortSource> FieldSource(I_Field* field) = 0;
  // The field that owns the field's storage (itself for a stored field).
  virtual I_Field* StorageField(I_Field* field) = 0;
  // The position (from 1) of the joined table the field comes from; 0 none.
  virtual uint32_t JoinColumn(I_Field* field) = 0;
  virtual uint32_t get_CompoundIndexCount() = 0;
  // The fields of compound index `position` (from 1), in key order.
  virtual std::vector<I_Field*> CompoundIndexFields(uint32_t position) = 0;
  virtual smart_ptr<I_SortSource> CompoundIndexSource(uint32_t position) = 0;
  // The join sorter switches off the index of a column of the join result
  // itself, which would only be kept up for nothing; a field without an
  // index (or sources whose fields keep none) changes nothing.
  virtual void SwitchOffIndex(I_Field* field) { (void)field; }
};

class I_TableSorter : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_TableSorter;

  virtual void Sort() = 0;
  // Sorts further by more items: the runs of equal keys reached so far.
  virtual void AddSortOrder(SortOrder const& more) = 0;
  // None until something was sorted.
  virtual smart_ptr<ArraySet> get_Result() = 0;
  virtual smart_ptr<BitSet> get_GroupStarts() = 0;
  // The group starts before each level from the second on; only with
  // KeepLevelGroups.
  virtual std::vector<smart_ptr<BitSet>> const* get_LevelGroups() const = 0;
};

class Sorter_OnTable : public UnknownImpl<I_TableSorter> {
 public:
  Sorter_OnTable(smart_ptr<I_TableEx> table, smart_ptr<I_RowSet> selection, smart_ptr<SortOrder> order,
                 bool keepLevelGroups, bool useCompoundIndexes, bool useSortMapsOnly,
                 smart_ptr<I_SortSources> sources);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  void Sort() override;
  void AddSortOrder(SortOrder const& more) override;
  smart_ptr<ArraySet> get_Result() override;
  smart_ptr<BitSet> get_GroupStarts() override;
  std::vector<smart_ptr<BitSet>> const* get_LevelGroups() const override {
    return mKeepLevelGroups ? &mLevelGroups : nullptr;
  }

  // The items left after compound indexes replaced runs of them.
  uint32_t get_ItemCount() const { return mItemCount; }
  // How many times the first item failed and was retried.
  uint32_t get_Failures() const { return mFailures; }
  // Which way the last Sort went.
  enum class Path { None, Index, Values, Levels };
  Path get_Path() const { return mPath; }

 protected:
  // The source behind item `position` and whether it is a merged compound item.
  smart_ptr<I_SortSource> ItemSource(uint32_t position, bool ownerField);
  smart_ptr<I_SM> ItemMap(uint32_t position, smart_ptr<I_SortSource> const& source);
  virtual uint32_t ItemJoinColumn(uint32_t position, bool first);
  void SortLevels(uint32_t firstLevel);
  bool SortByItem(uint32_t position);
  void SortRunsByValues(smart_ptr<I_SortSource> const& source, uint32_t direction, uint32_t joinColumn);
  virtual uint32_t ValueRecID(uint32_t rowOrRecID, uint32_t joinColumn);
  void SortGeneral();
  void SortByFirstItem();

  bool SortByIndex(smart_ptr<I_SortSource> const& source, bool ascending);
  // The index's records read at once after the `p - 1` NULL records: true
  // when the read gave exactly the `wanted` selected records.
  bool BulkFromIndex(I_KeyWalk& walk, uint32_t wanted, BitSet const& selected, uint32_t physical, uint32_t p,
                     ArraySet& result, BitSet& groups);
  // With `firstRows` (not 0) only that many rows of the order are listed.
  bool SortByValues(smart_ptr<I_SortSource> const& source, bool ascending, uint64_t firstRows = 0);
  // The first `firstRows` rows of a sort by comparing values, as the values
  // of texts longer than their keys are sorted: the same rows, order and
  // ties, without reading the whole selection into the sort. False when
  // the order lists every row anyway.
  bool SortFirstByComparing(smart_ptr<I_SortSource> const& source, bool ascending, uint64_t firstRows);
  // Whether the selection is a small share of the table.
  bool IsFewOfTable() const;
  // An indexed number item's few records by their values, in the order of
  // the index walk: ties by record id in both directions, NULLs first
  // ascending.
  bool SortFewByValues(smart_ptr<I_SortSource> const& source, bool ascending);
  void ReverseGroups(uint32_t nullCount);
  void MergeCompoundItems();

  smart_ptr<I_TableEx> mTable;
  smart_ptr<I_RowSet> mSelection;
  smart_ptr<SortOrder> mOrder;
  bool mKeepLevelGroups;
  bool mUseCompoundIndexes;
  bool mUseSortMapsOnly;
  smart_ptr<I_SortSources> mSources;
  uint16_t mItemCount = 0;
  smart_ptr<MapSet> mMapSet;
  std::vector<smart_ptr<BitSet>> mLevelGroups;
  // Compound sources of merged items (the item holds the plain pointer).
  std::vector<smart_ptr<I_SortSource>> mMerged;
  smart_ptr<ArraySet> mResult;
  smart_ptr<BitSet> mGroupStarts;
  uint32_t mFailures = 0;
  Path mPath = Path::None;
};

// The rows of a join result: row r (from 1) of the table is a record id of
// this sorter, and a field of joined table c reads the record id the row
// holds for that table.
class Sorter_OnJoin final : public Sorter_OnTable {
 public:
  Sorter_OnJoin(smart_ptr<I_TableEx> joinTable, JoinRowReader rows, smart_ptr<SortOrder> order,
                bool keepLevelGroups, smart_ptr<I_SortSources> sources);
  void Sort() override;

 protected:
  uint32_t ItemJoinColumn(uint32_t position, bool first) override;
  uint32_t ValueRecID(uint32_t row, uint32_t joinColumn) override;

 private:
  JoinRowReader mRows;
};

smart_ptr<I_TableSorter> MakeNewTableSorter(smart_ptr<I_TableEx> table, smart_ptr<I_RowSet> selection,
                                            smart_ptr<SortOrder> order, bool keepLevelGroups,
                                            bool useCompoundIndexes, bool useSortMapsOnly,
                                            smart_ptr<I_SortSources> sources);
smart_ptr<I_TableSorter> MakeNewJoinSorter(smart_ptr<I_TableEx> joinTable, JoinRowReader rows,
                                           smart_ptr<SortOrder> order, bool keepLevelGroups,
                                           smart_ptr<I_SortSources> sources);

}  // namespace tqr
