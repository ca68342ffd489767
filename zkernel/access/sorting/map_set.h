// Map sets: one (key, record id) pair per record of a selection, the working
// array of the table and join sorters. Keys come from a sort map; sorting the
// pairs by key orders the records by one field, and re-sorting each run of
// equal keys by the next field's keys (then renumbering the run) orders them
// by several. Keys of large selections are filled on the thread pool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "zkernel/access/sorting/sort_map.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

using KeyRecID = std::pair<uint32_t, uint32_t>;

// Copies at least this large are filled in parallel.
inline constexpr uint64_t kParallelFillBytes = 102401;

class MapSet : public UnknownImpl<I_Unknown> {
 public:
  // Room for n pairs; n whose byte size passes 32 bits fails with bad_alloc.
  explicit MapSet(uint32_t n);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // The record ids of the rows in ascending order (the row set is sorted
  // first when it is not); a row set of more rows than pairs is refused.
  void FillRecIDs(I_RowSet& rows);
  virtual void FillKeys(I_SM* map, uint32_t joinColumn);
  // Kept for callers that pass the field itself; it has no effect.
  virtual void FillKeysFromField(void* field) { (void)field; }
  virtual void FillKeysRange(KeyRecID* first, KeyRecID* end, I_SM* map, uint32_t joinColumn);

  // Direction 1 ascending, any other descending; equal keys in no set order.
  void SortByKey(uint32_t direction);
  // Orders a range by record id; the bulk index builder lists each run of
  // equal keys by ascending record id.
  static void SortRangeByRecID(KeyRecID* first, KeyRecID* end);
  void CheckDuplicates();
  void SubSort(I_SM* map, uint32_t direction, uint32_t joinColumn);
  // The frame of SubSort: `order` gives each run of equal keys new keys in
  // ascending order (equal keys for equal values); the runs are then
  // renumbered to dense ranks over the whole set.
  void RenumberRuns(std::function<void(KeyRecID* first, KeyRecID* end)> const& order);
  smart_ptr<ArraySet> ToArraySet() const;
  smart_ptr<BitSet> ToGroupBitSet() const;

  // Keys from a RAM copy of a map; record ids beyond the copy raise
  // ERR_INDEX_CORRUPTED.
  static void Fill_SortMap(LoadFileToRamBufferResult const& copy, KeyRecID* first, KeyRecID* end);
  static void MT_Fill_SortMap(LoadFileToRamBufferResult const& copy, KeyRecID* first, KeyRecID* end);

  uint32_t get_Count() const { return mCount; }
  KeyRecID* begin() { return mPairs.get(); }
  KeyRecID* end() { return mPairs.get() + mCount; }
  bool get_HasDuplicates() const { return mHasDuplicates; }
  bool get_DuplicatesKnown() const { return mDuplicatesKnown; }

 protected:
  uint32_t mCount;
  std::unique_ptr<KeyRecID[]> mPairs;
  bool mHasDuplicates = false;
  bool mDuplicatesKnown = false;
};

// The record id that join row `row` (from 0) holds for joined table `table`
// (from 0); 0 when the row holds none.
using JoinRowReader = std::function<uint32_t(uint32_t row, uint32_t table)>;

// The pairs of a join result: record ids are join rows, and the keys of a
// joined table's field are read through the record the row holds.
class MapSet_OnJoin final : public MapSet {
 public:
  MapSet_OnJoin(uint32_t n, JoinRowReader rows) : MapSet(n), mRows(std::move(rows)) {}
  void FillKeys(I_SM* map, uint32_t joinColumn) override;
  void FillKeysRange(KeyRecID* first, KeyRecID* end, I_SM* map, uint32_t joinColumn) override;

 private:
  JoinRowReader mRows;
};

}  // namespace tqr
