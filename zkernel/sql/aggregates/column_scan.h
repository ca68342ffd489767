// The direct read of a group's values from a numeric column: the items of
// the records straight from the column's data file, a run of consecutive
// records at a time, instead of a value per row through the field. It serves
// a plain field argument without DISTINCT whose column stores fixed-width
// numbers (Byte, Short, UShort, Long, ULong, LLong, ULLong, Float, Double)
// of the very table whose records the group lists, or whose record map gives
// them when the group is every record of it. The values come in the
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
#include "zkernel/sql/aggregates/accumulators.h"
#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr {
class Bits;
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

inline bool SameColumn(DirectColumn const& a, DirectColumn const& b) {
  return a.mData == b.mData && a.mNulls == b.mNulls && a.mType == b.mType && a.mSwap == b.mSwap;
}

// The column of the argument when a scan can read it for records of `table`.
bool GetDirectColumn(I_ENode* argument, I_Table const* table, bool distinct, DirectColumn& column);
// The column of a stored field whose items are numbers of fixed width.
bool GetStoredColumn(I_Field* field, DirectColumn& column);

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
// Whether the index's keys may hold only the first units of its texts (a key
// keeps 127): texts that begin alike then share a key.
bool KeysMayBeCut(Index_Imp const& index);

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

// Items read per call of the data file: bounds a stretch's buffers whatever
// the records.
inline constexpr uint32_t kScanStretchLimit = 4096;

// A stretch of records that a scan reads in one go: the items of records
// mFirst to mFirst + mSpan - 1 hold those of its mCount records.
struct ScanStretch {
  uint32_t mFirst = 0;
  uint32_t mSpan = 0;
  uint32_t mCount = 0;
  // The stretch's records, ascending; null when it holds every record of
  // its span (mCount == mSpan), which then go unlisted.
  uint32_t const* mListed = nullptr;
  uint32_t Record(size_t i) const { return mListed ? mListed[i] : mFirst + static_cast<uint32_t>(i); }
};

// The records a scan visits, a stretch at a time: a list of records (what a
// WHERE or a group gives), or a table's record bits, whose windows of set
// bits go by as stretches of their own without a record being listed.
class ScanRecords {
 public:
  explicit ScanRecords(std::span<uint32_t const> records) : mListed(records) {}
  // Every id whose bit is set, ascending; the bits must outlive the scan.
  explicit ScanRecords(Bits const& bits) : mBits(&bits) {}
  // The next stretch; false after the last. A stretch is valid until the next call.
  bool Next(ScanStretch& stretch);

 private:
  bool NextListed(ScanStretch& stretch);
  bool NextOfBits(ScanStretch& stretch);

  std::span<uint32_t const> mListed;
  size_t mAt = 0;
  Bits const* mBits = nullptr;
  uint32_t mWindow = 0;
  std::vector<uint32_t> mBuffer;
};

// The items (and NULL bits) of a stretch, each read from the column's data
// file (and its null map) in one call, in the processor's byte order.
class ColumnRuns {
 public:
  explicit ColumnRuns(DirectColumn const& column) : mColumn(column) {}
  void Load(ScanStretch const& stretch) { Read(stretch.mFirst, stretch.mSpan); }
  // Reads the stretch that `other` (of another column of the same table)
  // loaded last.
  void LoadLike(ColumnRuns const& other) { Read(other.mFirst, other.mSpan); }
  // Of a record of the stretch loaded.
  bool IsNull(uint32_t record) const {
    const uint64_t bit = uint64_t{record} - 1;
    return ((static_cast<uint8_t>(mNullBytes[bit / 8 - mNullBase]) >> (bit % 8)) & 1u) != 0;
  }
  // The items of the span, the first record's first.
  char const* get_Items() const { return mData.data(); }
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

// The feed of an average of reals, which a sum of reals shares: the same
// compensated sum, and a count that tells whether a value came.
struct AddToAverage {
  void operator()(AvgAccumulator& average, ColumnNumber const& number) const { average.Add(number.mDouble); }
};

template <class T>
[[gnu::always_inline]] inline T ItemAt(char const* items, size_t index) {
  T value;
  std::memcpy(&value, items + index * sizeof(T), sizeof(T));
  return value;
}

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

// Calls body(i, record, item) for each record of the stretch whose item is
// not NULL, i its place in the stretch; the loops run without a test for
// what the stretch cannot hold (a list, a NULL).
template <class T, class Body>
[[gnu::always_inline]] inline void ForEachItem(ColumnRuns const& runs, ScanStretch const& stretch,
                                               Body&& body) {
  char const* const items = runs.get_Items();
  const size_t count = stretch.mCount;
  const uint32_t first = stretch.mFirst;
  if (!stretch.mListed) {
    if (!runs.get_AnyNull()) {
      for (size_t i = 0; i < count; ++i) body(i, first + static_cast<uint32_t>(i), ItemAt<T>(items, i));
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      const uint32_t record = first + static_cast<uint32_t>(i);
      if (!runs.IsNull(record)) body(i, record, ItemAt<T>(items, i));
    }
    return;
  }
  uint32_t const* const listed = stretch.mListed;
  if (!runs.get_AnyNull()) {
    for (size_t i = 0; i < count; ++i) body(i, listed[i], ItemAt<T>(items, listed[i] - first));
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint32_t record = listed[i];
    if (!runs.IsNull(record)) body(i, record, ItemAt<T>(items, record - first));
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
void ScanColumnWith(DirectColumn const& column, ScanRecords& records, Take&& take) {
  ColumnRuns runs(column);
  ScanStretch stretch;
  while (records.Next(stretch)) {
    runs.Load(stretch);
    WithColumnType(column.mType, [&]<class T>() {
      ForEachItem<T>(runs, stretch,
                     [&](size_t, uint32_t record, T item) { take(ColumnNumberOf(item, record)); });
    });
  }
}

template <class Take>
void ScanColumnWith(DirectColumn const& column, std::span<uint32_t const> records, Take&& take) {
  ScanRecords scan(records);
  ScanColumnWith(column, scan, take);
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

// The accumulators of a fused pass: one per group, fed the stretch's
// non-NULL items in the records' order, which is the order each group lists
// its records in. A pass whose accumulators and feed are those of an earlier
// pass over the same column (SUM and AVG of one column) follows it: it reads
// the earlier one's accumulators and feeds none itself.
template <class Accumulator, class AddNumber>
class ColumnFusedStore : public FusedPass {
 public:
  ColumnFusedStore(DirectColumn const& column, AddNumber add) : mColumn(column), mAdd(std::move(add)) {}
  DirectColumn const& get_Column() const override { return mColumn; }
  void Grow(size_t count) override {
    if (!mLeader) mAccumulators.resize(count);
  }
  void Add(ColumnRuns const& runs, ScanStretch const& stretch, uint32_t const* groups) override {
    if (!mLeader) WithColumnType(mColumn.mType, [&]<class T>() { AddItems<T>(runs, stretch, groups); });
  }
  bool Follow(FusedPass& earlier) override {
    // Only a feed that is one named type is known to add alike.
    if constexpr (std::is_empty_v<AddNumber> && std::is_default_constructible_v<AddNumber>) {
      auto* leader = dynamic_cast<ColumnFusedStore*>(&earlier);
      if (!leader || leader->mLeader || !SameColumn(leader->mColumn, mColumn)) return false;
      mLeader = leader;
      return true;
    } else {
      (void)earlier;
      return false;
    }
  }
  bool get_Follows() const override { return mLeader != nullptr; }

 protected:
  Accumulator const& AccumulatorOf(size_t group) const {
    return mLeader ? mLeader->mAccumulators[group] : mAccumulators[group];
  }

 private:
  template <class T>
  void AddItems(ColumnRuns const& runs, ScanStretch const& stretch, uint32_t const* groups) {
    Accumulator* const accumulators = mAccumulators.data();
    AddNumber& add = mAdd;
    ForEachItem<T>(runs, stretch, [&](size_t i, uint32_t record, T item) {
      add(accumulators[groups[i]], ColumnNumberOf(item, record));
    });
  }

  DirectColumn mColumn;
  std::vector<Accumulator> mAccumulators;
  AddNumber mAdd;
  ColumnFusedStore* mLeader = nullptr;
};

template <class Accumulator, class AddNumber, class Done>
class ColumnFusedPass final : public ColumnFusedStore<Accumulator, AddNumber> {
 public:
  ColumnFusedPass(DirectColumn const& column, AddNumber add, Done done)
      : ColumnFusedStore<Accumulator, AddNumber>(column, std::move(add)), mDone(std::move(done)) {}
  void Finish(size_t group) override { mDone(this->AccumulatorOf(group)); }

 private:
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
