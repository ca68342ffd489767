#include "zkernel/catalog/schema/sys_item_description.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/catalog/schema/schema_catalogue.h"

namespace tqr {
namespace {

constexpr std::array<SysColumn, 4> kColumns = {{
    {u"Kind", ESysColumnKind::kLong, 0, kSysColumnIndexed | kSysColumnUnique, 0, nullptr},
    {u"ColumnName", ESysColumnKind::kVarChar, 504, kSysColumnIndexed, 0, nullptr},
    {u"ColumnType", ESysColumnKind::kByte, 0, 0, 0, nullptr},
    {u"ParentPtr", ESysColumnKind::kObjectPtr, 0, kSysColumnIndexed, kSysOnDeletionRestrict,
     u"sysItemDescription"},
}};

std::u16string Widen(char const* ascii) {
  std::u16string text;
  for (char const* c = ascii; *c; ++c) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  return text;
}

}  // namespace

std::span<SysColumn const> SysItemDescription::Columns() {
  return kColumns;
}

SysItemDescription::SysItemDescription(I_SysTable& table) : mTable(table) {
  mTable.put_StorageEncoding(u"UTF-16");
  mTable.put_LocaleName(u"en_US");
  mTable.DefineColumns(kColumns);
}

void SysItemDescription::Create() {
  mFound.clear();
  mTable.Create();
  for (CatalogueRow const& row : SchemaCatalogue()) AddRow(row.id, row.parent, row.name, row.columnType);
  mTable.Flush();
}

uint32_t SysItemDescription::AddRow(int32_t id, uint32_t parent, char const* name, uint32_t columnType) {
  return mTable.AddRecord({SysValue(int64_t{id}), SysValue(Widen(name)), SysValue(int64_t{columnType}),
                           SysValue(int64_t{parent})});
}

void SysItemDescription::Open() {
  mFound.clear();
  mTable.Open();
}

void SysItemDescription::Close() {
  mFound.clear();
  mTable.Close();
}

uint32_t SysItemDescription::FindRecID(int32_t id) const {
  if (uint64_t const changes = mTable.get_Changes(); changes != mFoundAt) {
    mFound.clear();
    mFoundAt = changes;
  } else if (auto known = mFound.find(id); known != mFound.end()) {
    return known->second;
  }
  std::vector<uint32_t> found = mTable.FindValue(kKind, SysValue(int64_t{id}));
  if (found.empty()) return 0;
  mFound.emplace(id, found.front());
  return found.front();
}

uint32_t SysItemDescription::CompleteCatalogue() {
  std::vector<int64_t> present;
  for (uint32_t recId : mTable.SelectAllRecords()) {
    SysValue kind = mTable.ReadValue(recId, kKind);
    if (auto const* id = std::get_if<int64_t>(&kind)) present.push_back(*id);
  }
  std::sort(present.begin(), present.end());

  std::vector<std::pair<uint32_t, uint32_t>> added;  // (row, new RecID)
  std::span<CatalogueRow const> catalogue = SchemaCatalogue();
  for (uint32_t row = 0; row < catalogue.size(); ++row) {
    CatalogueRow const& entry = catalogue[row];
    if (std::binary_search(present.begin(), present.end(), int64_t{entry.id})) continue;
    if (added.empty() && !mTable.Diagnose()) return 0;
    added.emplace_back(row, AddRow(entry.id, entry.parent, entry.name, entry.columnType));
  }
  for (auto const& [row, recId] : added) {
    uint32_t parent = catalogue[row].parent;
    if (parent == 0) continue;
    uint32_t parentRec = FindRecID(catalogue[parent - 1].id);
    if (mTable.ReadValue(recId, kParentPtr) != SysValue(int64_t{parentRec}))
      mTable.UpdateValue(recId, kParentPtr, SysValue(int64_t{parentRec}));
  }
  return static_cast<uint32_t>(added.size());
}

}  // namespace tqr
