// The direct read of a group's values from a numeric column: the items of
// the records straight from the column's data file, a run of consecutive
// records at a time, instead of a value per row through the field. It serves
// a plain field argument without DISTINCT whose column stores fixed-width
// numbers (Byte, Short, UShort, Long, ULong, LLong, ULLong, Float, Double)
// of the very table whose records the group lists. The values come in the
// records' order and convert as the field's own value does, so a scan and a
// walk over the same rows give the same result to the last bit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/enums/value_types.h"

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

// The stretches of records of a scan, each read from the column's data file
// (and its NULL bits from the null map) in one call: ascending records close
// enough to each other that reading the items between them costs less than
// a call per record.
class ColumnRuns {
 public:
  explicit ColumnRuns(DirectColumn const& column) : mColumn(column) {}
  // Reads the stretch that begins at records[at]; how many records it holds
  // (at least 1).
  size_t Load(std::span<uint32_t const> records, size_t at);
  // Reads the stretch that `other` (of another column of the same table)
  // loaded last, without finding it again.
  void LoadLike(ColumnRuns const& other) { Read(other.mFirst, other.mSpan); }
  // Of a record of the stretch loaded.
  bool IsNull(uint32_t record) const {
    const uint64_t bit = uint64_t{record} - 1;
    return ((static_cast<uint8_t>(mNullBytes[bit / 8 - mNullBase]) >> (bit % 8)) & 1u) != 0;
  }
  char const* Item(uint32_t record) const { return mData.data() + size_t{record - mFirst} * mColumn.mWidth; }
  // Whether the stretch loaded holds a NULL (or may: its bytes hold a set bit).
  bool get_AnyNull() const { return mAnyNull; }

 private:
  // The items of records first to first + span - 1 and their NULL bits.
  void Read(uint32_t first, size_t span);

  DirectColumn const& mColumn;
  std::vector<char> mData;
  std::vector<char> mNullBytes;
  // The byte of the null map that mNullBytes begins with.
  uint64_t mNullBase = 0;
  uint32_t mFirst = 0;
  size_t mSpan = 0;
  bool mAnyNull = false;
};

template <class T>
inline ColumnNumber ColumnNumberOf(T item, uint32_t record) {
  ColumnNumber number;
  if constexpr (std::is_floating_point_v<T>) {
    number.mReal = true;
    number.mDouble = static_cast<double>(item);
  } else {
    number.mUnsigned = std::is_unsigned_v<T> && !std::is_same_v<T, uint8_t>;
    number.mInteger = static_cast<int64_t>(item);
    number.mDouble = static_cast<double>(item);
  }
  number.mRecord = record;
  return number;
}

// Hands the non-NULL items of the stretch's records, of one type, to `take`.
template <class T, class Take>
void TakeColumnRun(ColumnRuns const& runs, std::span<uint32_t const> records, bool swap, bool nullable,
                   Take& take) {
  for (const uint32_t record : records) {
    if (nullable && runs.IsNull(record)) continue;
    take(ColumnNumberOf(LoadStoredItem<T>(runs.Item(record), swap), record));
  }
}

// Calls body.template operator()<T>() with T the column's item type.
template <class Body>
void WithColumnType(uint32_t type, Body&& body) {
  switch (type) {
    case kTypeByte:
      body.template operator()<uint8_t>();
      break;
    case kTypeShort:
      body.template operator()<int16_t>();
      break;
    case kTypeUShort:
      body.template operator()<uint16_t>();
      break;
    case kTypeLong:
      body.template operator()<int32_t>();
      break;
    case kTypeULong:
      body.template operator()<uint32_t>();
      break;
    case kTypeLLong:
      body.template operator()<int64_t>();
      break;
    case kTypeULLong:
      body.template operator()<uint64_t>();
      break;
    case kTypeFloat:
      body.template operator()<float>();
      break;
    default:
      body.template operator()<double>();
      break;
  }
}

// Hands every non-NULL item of the records to `take`, in the records' order.
template <class Take>
void ScanColumnWith(DirectColumn const& column, std::span<uint32_t const> records, Take&& take) {
  ColumnRuns runs(column);
  const bool swap = column.mSwap;
  size_t i = 0;
  while (i < records.size()) {
    const size_t count = runs.Load(records, i);
    const bool nullable = runs.get_AnyNull();
    const std::span<uint32_t const> stretch = records.subspan(i, count);
    switch (column.mType) {
      case kTypeByte:
        TakeColumnRun<uint8_t>(runs, stretch, swap, nullable, take);
        break;
      case kTypeShort:
        TakeColumnRun<int16_t>(runs, stretch, swap, nullable, take);
        break;
      case kTypeUShort:
        TakeColumnRun<uint16_t>(runs, stretch, swap, nullable, take);
        break;
      case kTypeLong:
        TakeColumnRun<int32_t>(runs, stretch, swap, nullable, take);
        break;
      case kTypeULong:
        TakeColumnRun<uint32_t>(runs, stretch, swap, nullable, take);
        break;
      case kTypeLLong:
        TakeColumnRun<int64_t>(runs, stretch, swap, nullable, take);
        break;
      case kTypeULLong:
        TakeColumnRun<uint64_t>(runs, stretch, swap, nullable, take);
        break;
      case kTypeFloat:
        TakeColumnRun<float>(runs, stretch, swap, nullable, take);
        break;
      default:
        TakeColumnRun<double>(runs, stretch, swap, nullable, take);
        break;
    }
    i += count;
  }
}

// The same through a function.
void ScanColumn(DirectColumn const& column, std::span<uint32_t const> records,
                void (*take)(void* context, ColumnNumber const& number), void* context);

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

// A fused grouping's share of an aggregate that reads a column: an
// accumulator per group, fed the stretch's non-NULL items in the records'
// order, which is the order each group lists its records in.
template <class Accumulator, class AddNumber, class Done>
class ColumnFusedPass final : public FusedPass {
 public:
  ColumnFusedPass(DirectColumn const& column, AddNumber add, Done done)
      : mColumn(column), mAdd(std::move(add)), mDone(std::move(done)) {}
  DirectColumn const& get_Column() const override { return mColumn; }
  void Grow(size_t count) override { mAccumulators.resize(count); }
  void Add(ColumnRuns const& runs, std::span<uint32_t const> records, uint32_t const* groups) override {
    WithColumnType(mColumn.mType, [&]<class T>() { AddItems<T>(runs, records, groups); });
  }
  void Finish(size_t group) override { mDone(mAccumulators[group]); }

 private:
  template <class T>
  void AddItems(ColumnRuns const& runs, std::span<uint32_t const> records, uint32_t const* groups) {
    const bool swap = mColumn.mSwap;
    Accumulator* const accumulators = mAccumulators.data();
    uint32_t const* const listed = records.data();
    const size_t count = records.size();
    // Without a NULL in the stretch, nothing is skipped.
    if (!runs.get_AnyNull()) {
      for (size_t i = 0; i < count; ++i)
        mAdd(accumulators[groups[i]],
             ColumnNumberOf(LoadStoredItem<T>(runs.Item(listed[i]), swap), listed[i]));
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      const uint32_t record = listed[i];
      if (runs.IsNull(record)) continue;
      mAdd(accumulators[groups[i]], ColumnNumberOf(LoadStoredItem<T>(runs.Item(record), swap), record));
    }
  }

  DirectColumn mColumn;
  std::vector<Accumulator> mAccumulators;
  AddNumber mAdd;
  Done mDone;
};

template <class Accumulator, class AddNumber, class Done>
std::unique_ptr<FusedPass> MakeColumnFusedPass(DirectColumn const& column, AddNumber add, Done done) {
  return std::make_unique<ColumnFusedPass<Accumulator, AddNumber, Done>>(column, std::move(add),
                                                                         std::move(done));
}

template <class Accumulator, class Add, class Done>
std::unique_ptr<GroupedPass> MakeColumnGroupedPass(GroupedRecords const& records, DirectColumn const& column,
                                                   Add add, Done done) {
  return std::make_unique<ColumnGroupedPass<Accumulator, Done>>(records, column, std::move(add),
                                                                std::move(done));
}

// The two makers an aggregate hands its one column recipe to: the grouped
// pass over listed records, or the fused pass that lists none.
struct GroupedPassMaker {
  using Pass = GroupedPass;
  GroupedRecords const& mRecords;
  template <class Accumulator, class Add, class Done>
  std::unique_ptr<GroupedPass> Make(DirectColumn const& column, Add add, Done done) const {
    return MakeColumnGroupedPass<Accumulator>(mRecords, column, std::move(add), std::move(done));
  }
};

struct FusedPassMaker {
  using Pass = FusedPass;
  template <class Accumulator, class Add, class Done>
  std::unique_ptr<FusedPass> Make(DirectColumn const& column, Add add, Done done) const {
    return MakeColumnFusedPass<Accumulator>(column, std::move(add), std::move(done));
  }
};

}  // namespace tqr::zsql
