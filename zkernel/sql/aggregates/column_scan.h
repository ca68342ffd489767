// The direct read of a group's values from a numeric column: the items of
// the records straight from the column's data file, a run of consecutive
// records at a time, instead of a value per row through the field. It serves
// a plain field argument without DISTINCT whose column stores fixed-width
// numbers (Byte, Short, UShort, Long, ULong, LLong, ULLong, Float, Double)
// of the very table whose records the group lists. The values come in the
// records' order and convert as the field's own value does, so a scan and a
// walk over the same rows give the same result to the last bit.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/aggregates/aggregate_node.h"

namespace tqr {
class FileOfBits;
class I_LogicalFile;
class Index_Imp;
}  // namespace tqr

namespace tqr::zsql {

struct DirectColumn {
  I_LogicalFile* mData = nullptr;
  // Null when the column cannot hold NULL.
  FileOfBits* mNulls = nullptr;
  bool mSwap = false;
  uint32_t mType = 0;
  uint32_t mWidth = 0;
};

// The column of the argument when a scan can read it for records of `table`.
bool GetDirectColumn(I_ENode* argument, I_Table const* table, bool distinct, DirectColumn& column);

// The index of the argument's field whose keys are the field's values in
// the order the values compare, kept up to date with every record of
// `table`: a plain field of that table with a valid, open index of one
// field that is neither by words nor hashed, maintained (IndexChanges, or a
// unique index) and holding one pair for each record. Null otherwise, and
// for Float and Double fields: a NaN has no place in the keys' order. An
// aggregate over every record of the table may then answer from the keys.
Index_Imp* GetValueOrderedIndex(I_ENode* argument, I_Table const& table);
// Whether the index orders texts as the values the aggregates read compare
// (the same collation, or both by bytes): a field's collation orders its
// index, while the values read from it compare by the system's.
bool KeysCompareAsValues(Index_Imp const& index, I_Value const& sample);

// One number of a column: an integer (signed or unsigned by the column's
// type) or a real.
struct ColumnNumber {
  bool mReal = false;
  bool mUnsigned = false;
  int64_t mInteger = 0;
  double mDouble = 0;
  // The record it was read from.
  uint32_t mRecord = 0;
};

// Hands every non-NULL item of the records to `take`, in the records' order.
void ScanColumn(DirectColumn const& column, std::span<uint32_t const> records,
                void (*take)(void* context, ColumnNumber const& number), void* context);

// The same with a callable.
template <class Take>
void ScanColumnWith(DirectColumn const& column, std::span<uint32_t const> records, Take&& take) {
  ScanColumn(
      column, records,
      [](void* context, ColumnNumber const& number) { (*static_cast<Take*>(context))(number); }, &take);
}

// Every group's accumulator fed from one scan of the records in their own
// order; `done` sets the aggregate's result from a group's accumulator.
template <class Accumulator, class Done>
class ColumnGroupedPass final : public GroupedPass {
 public:
  template <class Add>
  ColumnGroupedPass(GroupedRecords const& records, DirectColumn const& column, Add add, Done done)
      : mAccumulators(records.mGroupCount), mDone(std::move(done)) {
    size_t at = 0;
    ScanColumnWith(column, records.mRecords, [&](ColumnNumber const& number) {
      // The scan skips NULL items: the record's place is at or after `at`.
      while (records.mRecords[at] != number.mRecord) ++at;
      add(mAccumulators[records.mGroupOf[at]], number);
      ++at;
    });
  }
  void Finish(size_t group) override { mDone(mAccumulators[group]); }

 private:
  std::vector<Accumulator> mAccumulators;
  Done mDone;
};

template <class Accumulator, class Add, class Done>
std::unique_ptr<GroupedPass> MakeColumnGroupedPass(GroupedRecords const& records, DirectColumn const& column,
                                                   Add add, Done done) {
  return std::make_unique<ColumnGroupedPass<Accumulator, Done>>(records, column, std::move(add),
                                                                std::move(done));
}

}  // namespace tqr::zsql
