#include "zkernel/database/name_map.h"

#include <algorithm>
#include <vector>

namespace tqr {

std::u16string NameMap::Key(String const& name) const {
  if (name.isEmpty()) return std::u16string();
  if (mCaseSensitive) return std::u16string(name.c_str(), static_cast<size_t>(name.length()));
  String folded(name);
  folded.toUpper();
  return std::u16string(folded.c_str(), static_cast<size_t>(folded.length()));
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
  mEntries[Key(name)] = Entry{name, object, mNextOrder++};
}

bool NameMap::Remove(String const& name) {
  return mEntries.erase(Key(name)) != 0;
}

I_Unknown const* NameMap::Find(String const& name) const {
  auto it = mEntries.find(Key(name));
  return it == mEntries.end() ? nullptr : it->second.object;
}

}  // namespace tqr
