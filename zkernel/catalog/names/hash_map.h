// The name index of schema objects: a database's tables, views and other
// objects, a table's fields, an SQL database's plans. A sorted array of
// items ordered by a 32-bit hash of the name, so a look-up is a binary
// search plus a short walk over equal hashes. Items with equal hashes stand
// together, the most recently added first.
//
// Unless the map is case-sensitive, names are case-folded before hashing
// with the Unicode default folding (the same folding the case-insensitive
// string comparison uses), so names that compare equal hash alike whatever
// the user's locale. The map holds no lock: its owners use it under the
// global engine lock. Values are plain pointers; no reference is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

struct hash_item {
  String mName;
  // The name as the map compares it: folded unless the map is case-sensitive.
  std::u16string mKey;
  uint32_t mHash = 0;
  void* mValue = nullptr;
};

// SuperFastHash over a byte range, seeded with the byte count, remainder
// bytes taken as signed; 0 for an empty range.
uint32_t HashBytes(void const* data, size_t byteCount);

// The name under the Unicode default case folding, which the
// case-insensitive string comparison also uses: two names compare equal
// without regard to case exactly when their folded forms are equal.
std::u16string FoldedName(String const& name);

class HashMap : public ArrayOfPtrs<hash_item*> {
 public:
  // Empty, with room for 10 items; the map owns its items.
  explicit HashMap(bool caseSensitive = false);

  bool get_CaseSensitive() const { return mCaseSensitive; }

  // Adds an item without looking for one of the same name; an empty name is ignored.
  void Add(String const& name, void* value);
  // The value of the most recently added item of that name, or null.
  void* Find(String const& name) const;
  // Removes the item of that name that holds the value; false when there is none.
  bool Remove(String const& name, void* value);
  // The value of an item whose name equals a later item's name under the
  // given comparison, or null; the earlier item of the first such pair.
  void* FindDuplicate(bool caseSensitive) const;

  // The hash under which a name is kept in this map.
  uint32_t HashName(String const& name) const;

 private:
  // The 1-based position of the first item whose hash is not smaller
  // (count + 1 when all are smaller); `found` tells whether it is equal.
  uint32_t Position(uint32_t hash, bool& found) const;
  // The value of the most recent item whose key is this one, or null.
  void* FindKey(std::u16string_view key) const;

  bool mCaseSensitive;
};

}  // namespace tqr
