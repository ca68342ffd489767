#include "zkernel/catalog/database/name_map.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "zkernel/catalog/names/hash_map.h"

namespace tqr {

namespace {

std::u16string KeyOf(String const& name, bool caseSensitive) {
  if (name.isEmpty()) return std::u16string();
  return caseSensitive ? std::u16string(name.view()) : FoldedName(name);
}

}  // namespace

std::u16string NameMap::Key(String const& name) const {
  return KeyOf(name, mCaseSensitive);
}

String NameMap::FindCollision(bool caseSensitive) const {
  std::vector<Entry const*> entries;
  entries.reserve(mEntries.size());
  for (auto const& item : mEntries) entries.push_back(&item.second);
  std::sort(entries.begin(), entries.end(),
            [](Entry const* a, Entry const* b) { return a->order < b->order; });
  std::unordered_set<std::u16string> seen;
  for (Entry const* entry : entries)
    if (!seen.insert(KeyOf(entry->name, caseSensitive)).second) return entry->name;
  return String();
}

void NameMap::put_CaseSensitive(bool caseSensitive) {
  if (caseSensitive == mCaseSensitive) return;
  std::vector<Entry> entries;
  entries.reserve(mEntries.size());
  for (auto& item : mEntries) entries.push_back(std::move(item.second));
  std::sort(entries.begin(), entries.end(), [](Entry const& a, Entry const& b) { return a.order < b.order; });
  mEntries.clear();
  mCaseSensitive = caseSensitive;
  for (Entry& entry : entries) {
    std::u16string key = Key(entry.name);
    mEntries.emplace(std::move(key), std::move(entry));
  }
}

void NameMap::Add(String const& name, I_Unknown const* object) {
  // A nameless object (a table the schema loader has yet to fill) is found by position only.
  if (name.isEmpty()) return;
  mEntries[Key(name)] = Entry{name, object, mNextOrder++};
}

bool NameMap::Remove(String const& name) {
  return mEntries.erase(Key(name)) != 0;
}

I_Unknown const* NameMap::Find(String const& name) const {
  // Most databases have no views, yet every table name in FROM is looked up
  // among them too: an empty map answers before the name is folded.
  if (mEntries.empty()) return nullptr;
  auto it = mEntries.find(Key(name));
  return it == mEntries.end() ? nullptr : it->second.object;
}

}  // namespace tqr
