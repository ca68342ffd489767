// Groups formed through a hash table on the key values instead of a sort of
// the rows. The keys of each record are read once, in the records' own order,
// and each distinct key tuple becomes a group; only the groups are then put
// in key order. The outcome is the one a stable sort of the records by their
// keys gives: groups in key order (NULL first), each group's records in the
// order they were given. It serves keys whose values are numbers (integers
// of one type, or reals without NaN); for anything else it declines and the
// caller sorts.
//
// The same goes for DISTINCT: NumberSet tells the first sight of a number,
// and TextSet that of a text, without sorting the values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/aggregates/column_scan.h"
#include "zkernel/sql/aggregates/join_rows.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {
class I_Collator;
class Value_string;
}  // namespace tqr

namespace tqr::zsql {

// Whether grouping and DISTINCT may hash (true by default); the tests switch
// it off to compare with the sorting path.
extern bool gHashGroupingAllowed;

struct HashedGroups {
  // The records in group order, each group's records in their given order.
  std::vector<uint32_t> mRecords;
  // Where each group begins in mRecords, then mRecords' size.
  std::vector<size_t> mStarts;
  // For each record as given, its group (0-based, in group order).
  std::vector<uint32_t> mGroupOf;
};

// Groups the records by the keys; false (and `groups` undefined) when a key
// gives a value that cannot be hashed. A key that is a number column of
// `table` (the records' table; null over a join) is read by a column scan.
bool GroupByHashing(std::span<I_ENode* const> keys, JoinRows const* rows, I_Table const* table,
                    std::span<uint32_t const> records, HashedGroups& groups);

// The groups of a fused grouping, numbered as first seen.
struct FusedGroups {
  // The group numbers in key order, NULL first.
  std::vector<uint32_t> mOrder;
  // Of each group: its first record and how many records it has.
  std::vector<uint32_t> mFirsts;
  std::vector<uint64_t> mSizes;
};

// Groups the records by one number column of their table and feeds every
// pass in the same scan, a stretch of records at a time; the groups come
// out as GroupByHashing orders them. False for a NaN key (the passes then
// hold part of the records) or with hashing switched off.
bool GroupAndAggregate(DirectColumn const& key, ScanRecords& records, std::span<FusedPass* const> passes,
                       FusedGroups& groups);
bool GroupAndAggregate(DirectColumn const& key, std::span<uint32_t const> records,
                       std::span<FusedPass* const> passes, FusedGroups& groups);

// Feeds every pass the records as one group (group 0) in one scan; false
// when a pass cannot tell its result from what it was fed.
bool AggregateUngrouped(ScanRecords& records, std::span<FusedPass* const> passes);

// COUNT(DISTINCT) of the column over one group, as a fused pass: `done`
// takes the count. It declines more than one group.
std::unique_ptr<FusedPass> MakeDistinctCountPass(DirectColumn const& column,
                                                 std::function<void(uint64_t)> done);

// The number of distinct non-NULL items of the column over the records;
// false when it cannot tell (a NaN, or hashing switched off).
bool CountDistinctNumbers(DirectColumn const& column, std::span<uint32_t const> records, uint64_t& count);

// The distinct values of one kind of number, by their first sight. A value
// of another type than the first, or one it cannot hash, makes it decline
// from then on.
class NumberSet {
 public:
  // Whether the value was not seen before; meaningful only while get_Usable.
  bool Insert(I_Value const& value);
  bool get_Usable() const { return mUsable; }

 private:
  bool mUsable = true;
  uint32_t mType = 0;
  std::unordered_set<uint64_t> mSeen;
};

// The distinct texts, by their first sight: each text is known by its sort
// key under the collation it compares by (the collator found once), or by
// its units when it compares them; a text whose very units were seen
// before needs no key. A text that compares by other rules than the first
// (another locale, binary, 8-bit), or a value that is no text, makes it
// decline from then on.
class TextSet {
 public:
  TextSet();
  ~TextSet();
  TextSet(TextSet const&) = delete;
  TextSet& operator=(TextSet const&) = delete;
  // Whether the text was not seen before; meaningful only while get_Usable.
  bool Insert(I_Value const& value);
  bool get_Usable() const { return mUsable; }

 private:
  // Distinct byte strings, kept back to back, in a table of open addressing.
  class Keys {
   public:
    Keys() : mSlots(64) {}
    // Whether the bytes were not held before (they are from now on).
    bool Insert(uint8_t const* bytes, uint32_t length);

   private:
    struct Slot {
      uint64_t mHash;
      uint64_t mOffset;
      uint32_t mLength;  // the bytes' length plus one; 0: empty
    };
    void Rehash(size_t size);
    std::vector<uint8_t> mBytes;
    std::vector<Slot> mSlots;
    size_t mCount = 0;
  };
  void Start(Value_string const& text);

  bool mUsable = true;
  bool mStarted = false;
  I_Localizable* mLocale = nullptr;
  bool mBinary = false;
  // Held while its collator is used.
  smart_ptr<I_Localizable> mSystem;
  I_Collator* mCollator = nullptr;
  std::vector<uint8_t> mKey;
  // The texts' own bytes, and the sort keys of those under a collator.
  Keys mTexts;
  Keys mSortKeys;
};

// Numbers or texts, as the first value is: the first sight of each value,
// told by a NumberSet or a TextSet.
class DistinctValueSet {
 public:
  bool Insert(I_Value const& value);
  bool get_Usable() const { return mTexts ? mTexts->get_Usable() : mNumbers.get_Usable(); }

 private:
  bool mStarted = false;
  NumberSet mNumbers;
  std::unique_ptr<TextSet> mTexts;
};

}  // namespace tqr::zsql
