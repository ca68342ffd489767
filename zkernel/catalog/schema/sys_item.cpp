#include "zkernel/catalog/schema/sys_item.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <variant>

#include "zkernel/catalog/schema/sys_value_layout.h"

namespace tqr {
namespace {

constexpr std::array<SysColumn, 4> kColumns = {{
    {u"ItemDescrPtr", ESysColumnKind::kObjectPtr, 0, kSysColumnIndexed, kSysOnDeletionCascade,
     u"sysItemDescription"},
    {u"Value", ESysColumnKind::kVarChar, 504, kSysColumnNullable, 0, nullptr},
    {u"TextValue", ESysColumnKind::kText, 256, kSysColumnNullable, 0, nullptr},
    {u"ParentPtr", ESysColumnKind::kObjectPtr, 0, kSysColumnIndexed, kSysOnDeletionCascade, u"sysItem"},
}};

SysValue TextOrNull(std::optional<std::u16string> const& text) {
  return text ? SysValue(*text) : SysValue(std::monostate{});
}

void SetSystemTableEncoding(I_SysTable& table) {
  table.put_StorageEncoding(SystemTableEncoding(table.get_NeedByteSwap()));
}

}  // namespace

std::span<SysColumn const> SysItem::Columns() {
  return kColumns;
}

SysItem::SysItem(I_SysTable& table, std::shared_ptr<SysItemDescription> description)
    : mTable(table), mDescription(std::move(description)) {
  mTable.put_StorageEncoding(u"UTF-16");
  mTable.put_LocaleName(u"en_US");
  mTable.DefineColumns(kColumns);
}

void SysItem::CreateTables() {
  // Files made or opened may hold anything whatever the change counts say.
  mTrustedAt.reset();
  SetSystemTableEncoding(mTable);
  SetSystemTableEncoding(mDescription->get_Table());
  mDescription->Create();
  mTable.Create();
}

void SysItem::OpenTables(bool readOnly, bool reindex) {
  mTrustedAt.reset();
  SetSystemTableEncoding(mTable);
  SetSystemTableEncoding(mDescription->get_Table());
  mDescription->Open();
  if (!readOnly) {
    mDescription->CompleteCatalogue();
    if (reindex) mDescription->get_Table().Reindex();
  }
  mTable.Open();
  if (!readOnly && reindex) mTable.Reindex();
}

std::vector<uint32_t> SysItem::FindItems(uint32_t ownerId, int32_t id) const {
  if (mKeepDepth != 0) {
    uint32_t const desc = mDescription->FindRecID(id);
    OwnerList const& list = ListOfOwner(ownerId);
    auto first = std::lower_bound(list.begin(), list.end(), std::pair<uint32_t, uint32_t>(desc, 0));
    std::vector<uint32_t> both;
    for (auto it = first; it != list.end() && it->first == desc; ++it) both.push_back(it->second);
    return both;
  }
  uint32_t desc = mDescription->FindRecID(id);
  if (desc != 0 && ownerId != 0) {
    // Either list may be long (a row every field has, the children of a
    // table of thousands of fields): the shorter one is searched and its
    // records checked for the other value.
    SysValue const ofDescValue(int64_t{desc}), ofOwnerValue(int64_t{ownerId});
    bool const byOwner =
        mTable.CountValue(kParentPtr, ofOwnerValue) <= mTable.CountValue(kItemDescrPtr, ofDescValue);
    std::vector<uint32_t> found =
        mTable.FindValue(byOwner ? kParentPtr : kItemDescrPtr, byOwner ? ofOwnerValue : ofDescValue);
    std::erase_if(found, [&](uint32_t recId) {
      return mTable.ReadValue(recId, byOwner ? kItemDescrPtr : kParentPtr) !=
             (byOwner ? ofDescValue : ofOwnerValue);
    });
    return found;
  }
  std::vector<uint32_t> ofDesc = mTable.FindValue(kItemDescrPtr, SysValue(int64_t{desc}));
  if (ofDesc.empty()) return {};
  std::vector<uint32_t> ofOwner = mTable.FindValue(kParentPtr, SysValue(int64_t{ownerId}));
  std::vector<uint32_t> both;
  std::set_intersection(ofDesc.begin(), ofDesc.end(), ofOwner.begin(), ofOwner.end(),
                        std::back_inserter(both));
  return both;
}

SysItem::OwnerList const& SysItem::ListOfOwner(uint32_t ownerId) const {
  auto [at, added] = mOwnerLists.try_emplace(ownerId);
  if (!added) return at->second;
  OwnerList& list = at->second;
  for (uint32_t recId : mTable.FindValue(kParentPtr, SysValue(int64_t{ownerId}))) {
    SysValue desc = mTable.ReadValue(recId, kItemDescrPtr);
    auto const* descRec = std::get_if<int64_t>(&desc);
    // A record that names no description is found as the search for
    // description 0 finds it.
    uint32_t const named =
        descRec && *descRec > 0 && *descRec <= UINT32_MAX ? static_cast<uint32_t>(*descRec) : 0;
    list.emplace_back(named, recId);
  }
  std::sort(list.begin(), list.end());
  return list;
}

void SysItem::KeepOwnerLists(bool keep) {
  if (keep) {
    ++mKeepDepth;
  } else if (mKeepDepth != 0 && --mKeepDepth == 0) {
    DropOwnerLists();
  }
}

void SysItem::DeleteItem(uint32_t recId) {
  DropOwnerLists();
  mTable.DeleteRecord(recId);
}

uint32_t SysItem::Put(uint32_t ownerId, int32_t id, std::optional<std::u16string> const& text, bool isNew,
                      Column into, Column other, Known known, bool counter) {
  if (ownerId == 0) return 0;
  uint32_t desc = mDescription->FindRecID(id);
  // A record naming no description would be found by nothing and never removed.
  if (desc == 0) return 0;
  DropOwnerLists();
  // Any change of the table but the writes below ends the trust.
  bool const trusted = get_Trusted();
  uint32_t const rec = known.record;
  bool const checked = counter && rec != 0 && trusted && mChecked.record == rec &&
                       mChecked.owner == ownerId && mChecked.desc == desc;
  uint32_t existing = 0;
  // A freed RecID may have been taken by another record since.
  if (checked || (rec != 0 && trusted && known.mark == mMark) ||
      (rec != 0 && mTable.get_Exists(rec) &&
       mTable.ReadValue(rec, kParentPtr) == SysValue(int64_t{ownerId}) &&
       mTable.ReadValue(rec, kItemDescrPtr) == SysValue(int64_t{desc}))) {
    existing = rec;
  } else if (!isNew) {
    std::vector<uint32_t> items = FindItems(ownerId, id);
    if (!items.empty()) existing = items.front();
  }
  if (existing != 0) {
    mTable.UpdateValue(existing, into, TextOrNull(text));
    // Mostly empty already: a rewrite of the record would change nothing.
    // The checked record's other value is the null its last rewrite left.
    if (!checked && !std::holds_alternative<std::monostate>(mTable.ReadValue(existing, other)))
      mTable.UpdateValue(existing, other, SysValue(std::monostate{}));
    if (counter && existing == rec) {
      if (!trusted) ++mMark;
      mChecked = {rec, ownerId, desc};
      mTrustedAt = mTable.get_Changes();
    } else {
      KeepTrust(trusted && existing != mChecked.record);
    }
    return existing;
  }
  std::vector<SysValue> values(kColumns.size());
  values[kItemDescrPtr] = int64_t{desc};
  values[into] = TextOrNull(text);
  values[kParentPtr] = int64_t{ownerId};
  uint32_t const added = mTable.AddRecord(values);
  KeepTrust(trusted);
  return added;
}

uint32_t SysItem::PutValue(uint32_t ownerId, int32_t id, std::optional<std::u16string> const& text,
                           bool isNew, Known known) {
  return Put(ownerId, id, text, isNew, kValue, kTextValue, known, false);
}

uint32_t SysItem::PutText(uint32_t ownerId, int32_t id, std::optional<std::u16string> const& text, bool isNew,
                          Known known) {
  return Put(ownerId, id, text, isNew, kTextValue, kValue, known, false);
}

uint32_t SysItem::RewriteValue(uint32_t known, uint32_t ownerId, int32_t id, std::u16string const& text) {
  return Put(ownerId, id, text, false, kValue, kTextValue, {known, 0}, true);
}

std::u16string SysItem::Get(uint32_t ownerId, int32_t id, bool* found, Column from) const {
  std::vector<uint32_t> items = FindItems(ownerId, id);
  if (found) *found = !items.empty();
  if (items.empty() || !mTable.get_Exists(items.front())) return {};
  SysValue value = mTable.ReadValue(items.front(), from);
  auto const* text = std::get_if<std::u16string>(&value);
  return text ? *text : std::u16string();
}

std::u16string SysItem::GetValue(uint32_t ownerId, int32_t id, bool* found) const {
  return Get(ownerId, id, found, kValue);
}

std::u16string SysItem::GetText(uint32_t ownerId, int32_t id, bool* found) const {
  return Get(ownerId, id, found, kTextValue);
}

std::optional<ESchemaKind> SysItem::KindOfObject(uint32_t recId) const {
  if (recId == 0 || !mTable.get_Exists(recId)) return std::nullopt;
  SysValue desc = mTable.ReadValue(recId, kItemDescrPtr);
  auto const* descRec = std::get_if<int64_t>(&desc);
  I_SysTable& description = mDescription->get_Table();
  if (!descRec || *descRec <= 0 || !description.get_Exists(static_cast<uint32_t>(*descRec)))
    return std::nullopt;
  SysValue id = description.ReadValue(static_cast<uint32_t>(*descRec), SysItemDescription::kKind);
  auto const* kindId = std::get_if<int64_t>(&id);
  std::optional<uint32_t> row = kindId ? CatalogueRowOfId(static_cast<int32_t>(*kindId)) : std::nullopt;
  if (!row || *row >= kSchemaKindCount) return std::nullopt;
  return static_cast<ESchemaKind>(*row);
}

uint32_t SysItem::AddObjectRecord(int32_t kindId, uint32_t parentId) {
  uint32_t desc = mDescription->FindRecID(kindId);
  if (desc == 0) return 0;
  DropOwnerLists();
  bool const trusted = get_Trusted();
  std::vector<SysValue> values(kColumns.size());
  values[kItemDescrPtr] = int64_t{desc};
  values[kParentPtr] = int64_t{parentId};
  uint32_t const added = mTable.AddRecord(values);
  KeepTrust(trusted);
  return added;
}

void SysItem::DeleteWithDependents(uint32_t recId) {
  DropOwnerLists();
  // Gathered first, breadth first; a damaged table whose parents form a
  // cycle is walked once per record.
  std::vector<uint32_t> order{recId};
  // Asked once a record found, thousands of times for a wide table: one bit
  // per RecID, where a hash set took a heap block for each.
  std::vector<bool> seen(size_t{recId} + 1), fresh(size_t{recId} + 1);
  seen[recId] = fresh[recId] = true;
  std::vector<uint32_t> sorted;
  std::vector<std::pair<int64_t, int64_t>> runs;
  // The records found in one round are searched for their children in the
  // next, all in one search, by runs of RecIDs: most are attributes that
  // nothing points at, which a search a record would ask in vain one by one.
  // A run takes in the records found before, whose children are known, to
  // bridge the gaps between the new ones (a field's attributes follow it).
  for (size_t from = 0; from < order.size();) {
    auto const known = static_cast<std::ptrdiff_t>(sorted.size());
    sorted.insert(sorted.end(), order.begin() + static_cast<std::ptrdiff_t>(from), order.end());
    std::sort(sorted.begin() + known, sorted.end());
    std::inplace_merge(sorted.begin(), sorted.begin() + known, sorted.end());
    runs.clear();
    bool runIsFresh = false;
    for (uint32_t const id : sorted) {
      if (runs.empty() || runs.back().second + 1 != id) {
        if (!runs.empty() && !runIsFresh) runs.pop_back();
        runs.emplace_back(id, id);
        runIsFresh = false;
      }
      runs.back().second = id;
      runIsFresh = runIsFresh || fresh[id];
    }
    if (!runs.empty() && !runIsFresh) runs.pop_back();
    for (size_t i = from; i < order.size(); ++i) fresh[order[i]] = false;
    from = order.size();
    for (uint32_t const child : mTable.FindInRuns(kParentPtr, runs)) {
      if (child >= seen.size()) {
        size_t const size = std::max(size_t{child} + 1, 2 * seen.size());
        seen.resize(size);
        fresh.resize(size);
      }
      if (seen[child]) continue;
      seen[child] = fresh[child] = true;
      order.push_back(child);
    }
  }
  // Every dependent is listed, in `sorted` since the last round found none
  // more: the records go in one pass, lowest first, so that the table's end
  // is cut once, after the last of them, instead of at each record that was
  // the last one left.
  mTable.DeleteRecords(sorted);
}

}  // namespace tqr
