// A map from the current name of a schema object to the object, comparing
// names with or without regard to case as the database's identifier rule
// says; without regard to case, names are compared by their default case
// folding, as the case-insensitive string comparison does. The map does not
// own the objects: the collection beside it does.
#pragma once

#include <string>
#include <unordered_map>

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class NameMap {
 public:
  explicit NameMap(bool caseSensitive = false) : mCaseSensitive(caseSensitive) {}

  bool get_CaseSensitive() const { return mCaseSensitive; }
  // Re-keys every entry; two names that now meet keep the first entered.
  // Callers that must refuse such a meeting ask FindCollision first.
  void put_CaseSensitive(bool caseSensitive);
  // The name of an entry whose name equals an earlier entry's name under
  // the given case rule (the later entered of the first such pair); empty
  // when every name stays distinct.
  String FindCollision(bool caseSensitive) const;

  // Enters or replaces the name's entry; an empty name is not entered.
  void Add(String const& name, I_Unknown const* object);
  // False when the name has no entry.
  bool Remove(String const& name);
  // Null when absent.
  I_Unknown const* Find(String const& name) const;
  size_t size() const { return mEntries.size(); }
  void Clear() { mEntries.clear(); }

 private:
  struct Entry {
    String name;
    I_Unknown const* object;
    size_t order;
  };
  std::u16string Key(String const& name) const;

  std::unordered_map<std::u16string, Entry> mEntries;
  size_t mNextOrder = 0;
  bool mCaseSensitive;
};

}  // namespace tqr
