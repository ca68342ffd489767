#include "zkernel/sql/statements/prepared_statement_list.h"

#include <utility>

#include "zkernel/catalog/names/hash_map.h"

namespace tqr::zsql {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

}  // namespace

size_t PreparedStatementList::PositionIn(Entries const& entries, String const& name, bool caseInsensitive) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (caseInsensitive ? entries[i].name.caseCompare(name) == 0 : entries[i].name == name) return i;
  return kNone;
}

smart_ptr<I_SqlNode> PreparedStatementList::Find(String const& name, bool caseInsensitive) const {
  auto const found = mByFolding.find(FoldedName(name));
  if (found == mByFolding.end()) return nullptr;
  size_t const position = PositionIn(found->second, name, caseInsensitive);
  return position == kNone ? nullptr : found->second[position].statement;
}

void PreparedStatementList::Add(String name, smart_ptr<I_SqlNode> statement) {
  std::u16string folding = FoldedName(name);
  Entries& entries = mByFolding[folding];
  entries.push_back({std::move(name), std::move(statement)});
  if (mLendings != 0) mChanges.push_back({std::move(folding), entries.size() - 1, std::nullopt});
}

bool PreparedStatementList::Remove(String const& name, bool caseInsensitive) {
  std::u16string folding = FoldedName(name);
  auto const found = mByFolding.find(folding);
  if (found == mByFolding.end()) return false;
  Entries& entries = found->second;
  size_t const position = PositionIn(entries, name, caseInsensitive);
  if (position == kNone) return false;
  std::optional<Entry> removed(std::move(entries[position]));
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(position));
  if (mLendings != 0)
    mChanges.push_back({std::move(folding), position, std::move(removed)});
  else if (entries.empty())
    mByFolding.erase(found);
  return true;
}

size_t PreparedStatementList::BeginLending() {
  ++mLendings;
  return mChanges.size();
}

void PreparedStatementList::EndLending(size_t mark, bool keep) {
  // Undone last first, each change finds its list as it left it. The lists
  // keep their room when an entry goes, so putting one back takes none.
  while (!keep && mChanges.size() > mark) {
    Change& change = mChanges.back();
    Entries& entries = mByFolding[change.folding];
    auto const at = entries.begin() + static_cast<std::ptrdiff_t>(change.position);
    if (change.removed)
      entries.insert(at, std::move(*change.removed));
    else
      entries.erase(at);
    mChanges.pop_back();
  }
  // With no lending left to undo them, the changes need not be kept.
  if (mLendings != 0 && --mLendings == 0) mChanges.clear();
}

}  // namespace tqr::zsql
