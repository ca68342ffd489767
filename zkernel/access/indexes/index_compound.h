// The compound index: several fields of a table indexed together. Its key
// is a compound value with one sub-value per field, in the order of the
// fields; keys order by the first sub-value, then the next, each by its own
// type's order. Besides the searches of the string pages it finds and
// removes every key that begins with given leading sub-values.
//
// Data page layout: the string index's (index_string.h: u16 ValuesCount,
// u16 RecIDsCount, entries from byte 4, record ids from the page end; the
// counts and record ids in the file's byte order), with entries of
//   2 bytes   u16 L, low byte first in either byte order: bytes that follow
//   L bytes   each sub-value's own index image (with the file's byte order)
//             in a slot of its fixed width, or, for a variable sub-value, of
//             the length its image states
//   4 bytes   u32 count of the key's record ids on this page
// so an entry takes L + 6 bytes. Pages of a file of the other byte order are
// read in place: every count and record id is read and written in the file's
// order, and L in its fixed order, so that no page needs converting.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/access/indexes/index_string.h"

namespace tqr {

class Index_Compound final : public Index_String {
 public:
  // `value` is the compound key value, its sub-values of the fields' types.
  Index_Compound(I_Value const* value, std::vector<I_Field*> fields, smart_ptr<I_File> file, int32_t id,
                 String const& name, uint32_t option, bool unique);

  // The records of every key that begins with the value's leading sub-values
  // that are not NULL (all keys when the first is NULL), in key order; null
  // when none. With `keys`, the key of every collected entry is appended.
  smart_ptr<ArraySet> FindByLeadingValues(I_Value const& value,
                                          std::vector<smart_ptr<I_Value>>* keys = nullptr);
  // The same search, then every found key leaves the index; the records that
  // were found.
  smart_ptr<ArraySet> RemoveByLeadingValues(I_Value const& value);
  // Removes the entries between two positions as RangeToBounds gives them.
  void RemoveBetween(PagePosition const& first, PagePosition const& last);

  // A compound key is no one field's value.
  bool get_ListsInKeyOrder() const override { return false; }
  // Texts searches have no meaning for compound keys: no result.
  smart_ptr<BitSet> FindStartsWith(String const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindEndsWith(String const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindContains(String const&, uint32_t) override { return nullptr; }
  uint32_t get_WordCount(String const&) const override { return 0; }

 protected:
  smart_ptr<Index_Page_imp> MakeIndexPage() override;
  // Its keys are laid out by parts of their own.
  bool get_AppendsSortedValues() const override { return false; }
  // A record's whole key: each field's value in its part.
  smart_ptr<I_Value> NewWholeValue() const override;
  bool ReadWholeValue(uint32_t recID, I_Value& value) override;

 private:
  // The range of the keys equal in the value's leading sub-values that are
  // not NULL; false when it holds nothing.
  bool LeadingBounds(I_Value const& value, RangeBounds& bounds);
};

class Index_Compound_Page final : public Index_String_Page {
 public:
  explicit Index_Compound_Page(Index_Imp* index) : Index_String_Page(index, true) {}

  uint32_t KeyImageSize(char const* key, char const* end) const override;
  // The lists of the range's entries, and, with `keys`, a new key value read
  // from each collected entry.
  bool CollectRangeWithKeys(RecIDSink& sink, RangeBounds const& bounds,
                            std::vector<smart_ptr<I_Value>>* keys);
  // Removes entries [from, to] of the loaded page and their lists, nothing
  // more; the entry bytes removed.
  uint32_t DropEntries(uint32_t from, uint32_t to);
};

// A compound index over the fields: the compound key value is made of each
// field's value, in list order. A key of variable length gives the compound
// index, a fixed one the unique or non-unique index over the compound value.
smart_ptr<Index_Imp> CreateCompoundIndex(std::vector<I_Field*> const& fields, smart_ptr<I_File> file,
                                         String const& name, bool unique, int32_t id);
smart_ptr<Index_Imp> CreateCompoundIndexOfKind(I_Value const* value, std::vector<I_Field*> const& fields,
                                               smart_ptr<I_File> file, String const& name, bool unique,
                                               int32_t id);

}  // namespace tqr
