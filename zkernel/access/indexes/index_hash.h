// The hash index: a field indexed by a 32-bit hash of each value, over the
// non-unique pages with 4-byte keys (index_not_unique.h: the page layout,
// each key a u32 hash in the file's byte order). Records with the same hash
// share one entry; a hit is confirmed by reading each candidate record's
// value and comparing it with the value sought. It answers equality
// searches only: ranges, patterns, first-N searches and walks in key order
// are refused with a feature error.
//
// The hash covers a form of the value that does not depend on the machine,
// so that a file written on a machine of the other byte order finds its
// keys: numbers, dates and times as their bytes in little-endian order,
// texts as their UTF-16 code units each in little-endian order, binary
// values as their bytes; a compound value hashes as no bytes. The texts of a
// field whose collation is not the system's default one hash as their sort
// keys under it, so that texts it finds equal share a hash; the header's key
// rules then name the collation (key_collation.h, hashed as the string
// index hashes it), and a file hashed otherwise opens as not valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "zkernel/access/indexes/index_not_unique.h"

namespace tqr {

class Index_Hash final : public Index_NotUnique {
 public:
  // Reads a record's value of the indexed field into `value`.
  using RecordReader = std::function<void(uint32_t recID, I_Value& value)>;

  // `value` is the field's value; the pages hold ULong hashes. The records
  // are read through the field (or the given reader).
  Index_Hash(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id, String const& name,
             uint32_t option, bool unique, RecordReader reader = nullptr);

  // The hash of n bytes: 0xA7EA466D for none, 0xD12FEB97 for "abc".
  static uint32_t HashBytes(uint8_t const* bytes, size_t count);
  // The bytes a value's hash covers (see above).
  static std::vector<uint8_t> HashedForm(I_Value const& value);
  static uint32_t HashOf(I_Value const& value);

  // A clone of the field's value (get_Value answers the ULong key value).
  I_Value* get_PageValue() const override { return mFieldValue.get(); }
  bool get_IsUnique() const override { return mUnique; }
  // Equal hashes share an entry even on a unique index; uniqueness is
  // checked on the values.
  bool get_HasUniqueKeys() const override { return false; }
  bool get_IsHashed() const override { return true; }
  bool get_ListsInKeyOrder() const override { return false; }
  bool get_KeysAreValues() const override { return false; }

  // RecID 0 is refused; a missing or NULL value is only counted. A unique
  // index refuses a value that a record holds already.
  void Insert(I_Value const* value, uint32_t recID);
  void Remove(I_Value const* value, uint32_t recID);
  void InsertRecords(I_Value const* value, I_Set const* set) override;
  // Each id n of the set, as a value of the field's type, for the record.
  void InsertValues(I_Set const* set, uint32_t recID);
  // Sort keys are not hashes: a hash index is never built from a sorted map.
  [[noreturn]] void BuildFromSortedMap(MapSet& map) override;
  // The records confirmed to hold the value; null when none.
  smart_ptr<ArraySet> FindAsArraySet(I_Value const& value, uint32_t limit);
  smart_ptr<BitSet> FindAsBitSet(I_Value const& value, uint32_t maxRecID);
  // Only the unbounded range with neither side included is answered.
  smart_ptr<BitSet> FindAsBitSet(Range const& range, uint32_t maxRecID);
  [[noreturn]] smart_ptr<BitSet> FindAsBitSet(RangeList const& ranges, uint32_t maxRecID);
  [[noreturn]] smart_ptr<BitSet> FindAsBitSet(SearchValueList const& values, uint32_t maxRecID);
  [[noreturn]] smart_ptr<BitSet> FindAsBitSet(SearchValueList const& values, RangeList const& ranges,
                                              uint32_t maxRecID);
  [[noreturn]] smart_ptr<ArraySet> FindAsArraySet(Range const& range, uint32_t limit);
  [[noreturn]] smart_ptr<ArraySet> FindFirstN(uint32_t count, bool fromEnd);
  uint32_t FindFirstRecID(I_Value const& value) override;

  // The index face.
  void InsertKey(I_Value const& value, uint32_t recID) override { Insert(&value, recID); }
  void RemoveKey(I_Value const& value, uint32_t recID) override { Remove(&value, recID); }
  bool get_RemovesRunsOfKey() const override { return false; }
  bool ValueExists(I_Value const& value, uint32_t* count) override;
  smart_ptr<BitSet> FindValue(I_Value const& value, uint32_t physicalCount) override {
    return FindAsBitSet(value, physicalCount);
  }
  smart_ptr<BitSet> FindRange(Range const& range, uint32_t physicalCount) override {
    return FindAsBitSet(range, physicalCount);
  }
  smart_ptr<ArraySet> FindRangeAsArraySet(Range const& range, uint32_t physicalCount) override;
  smart_ptr<BitSet> FindRanges(RangeList const& ranges, uint32_t physicalCount) override {
    return FindAsBitSet(ranges, physicalCount);
  }
  smart_ptr<BitSet> FindValues(SearchValueList const& values, uint32_t physicalCount) override {
    return FindAsBitSet(values, physicalCount);
  }
  smart_ptr<BitSet> FindValuesAndRanges(SearchValueList const& values, RangeList const& ranges,
                                        uint32_t physicalCount) override {
    return FindAsBitSet(values, ranges, physicalCount);
  }
  [[noreturn]] smart_ptr<BitSet> FindLike(String const& pattern, char16_t escape, bool caseInsensitive,
                                          uint32_t physicalCount) override;
  [[noreturn]] smart_ptr<BitSet> FindRegEx(String const& pattern, uint32_t physicalCount) override;
  [[noreturn]] smart_ptr<BitSet> FindStartsWith(String const& prefix, uint32_t physicalCount) override;
  [[noreturn]] smart_ptr<BitSet> FindEndsWith(String const& suffix, uint32_t physicalCount) override;
  [[noreturn]] smart_ptr<BitSet> FindContains(String const& fragment, uint32_t physicalCount) override;
  [[noreturn]] smart_ptr<IndexIterator_Imp> get_IndexIterator() override;

 private:
  // The ULong key holding the value's hash.
  I_Value const* KeyOf(I_Value const& value);
  // HashOf, but a text of a field whose collation is not the system's
  // default one is hashed by its sort key under that collation.
  uint32_t HashInCollation(I_Value const& value) const;
  // The field's collation, when its texts are hashed by sort keys.
  uint64_t get_ExpectedKeyRules() const override;
  // The record holds the value sought.
  bool Confirms(uint32_t recID, I_Value const& value);

  smart_ptr<I_Value> mFieldValue;
  bool mUnique;
  RecordReader mReader;
  smart_ptr<I_Value> mScratch;
  smart_ptr<I_Value> mHashKey;
};

}  // namespace tqr
