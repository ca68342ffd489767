#include "zkernel/catalog/database/schema_lists.h"

#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"

namespace tqr {
namespace {

// One body for every kind: the count, then each object by its number.
template <class Face, class Count, class At>
SchemaListPtr<Face> Collect(Count count, At at, SchemaFilter<Face> const& filter) {
  uint32_t const total = count();
  SchemaListPtr<Face> list(new SchemaList<Face>(total));
  for (uint32_t i = 1; i <= total; ++i) {
    smart_ptr<Face> object = at(i);
    if (object && (!filter || filter(*object))) list->AddItem(object);
  }
  return list;
}

template <class Face>
void SortByName(SchemaList<Face>& list) {
  if (GetCurrentDumpSortOrder() != kSorted) return;
  std::vector<smart_ptr<Face>> items;
  items.reserve(list.get_Count());
  for (uint32_t i = 1; i <= list.get_Count(); ++i) items.push_back(list.get_ItemAt(i));
  std::stable_sort(items.begin(), items.end(), [](smart_ptr<Face> const& a, smart_ptr<Face> const& b) {
    return StringCompare(SchemaObjectName(a.get()), SchemaObjectName(b.get()), true) < 0;
  });
  list.Clear();
  for (smart_ptr<Face>& item : items) list.AddItem(std::move(item));
}

template <class Face>
bool IsNotTemporary(Face& object) {
  return SchemaObjectID(&object) >= 0;
}

bool IsPermanent(I_Table& table) {
  return StorageKindOf(table) == kTblPermanent;
}

bool IsSystem(I_Table& table) {
  return StorageKindOf(table) == kTblSystem;
}

bool IsPermanentOrSystem(I_Table& table) {
  ETableKind const kind = StorageKindOf(table);
  return kind == kTblPermanent || kind == kTblSystem;
}

template <class Face>
SchemaListPtr<Face> Sorted(SchemaListPtr<Face> list) {
  SortByNameForDump(*list);
  return list;
}

}  // namespace

ETableKind StorageKindOf(I_Table& table) {
  auto* kernel = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
  if (!kernel) return kTblPermanent;
  if (auto* storage = dynamic_cast<TableStorage_Imp*>(kernel->get_TableStorage().get()))
    return storage->get_TableKind();
  if (kernel->get_IsSystem()) return kTblSystem;
  return kernel->get_IsTemporary() ? kTblTemporary : kTblPermanent;
}

SchemaListPtr<I_Table> CollectTables(I_DatabaseEx& database, SchemaFilter<I_Table> const& filter) {
  return Collect<I_Table>([&] { return database.get_TableCount(); },
                          [&](uint32_t i) { return database.get_Table(i); }, filter);
}

SchemaListPtr<I_IndexStyle> CollectIndexStyles(I_DatabaseEx& database,
                                               SchemaFilter<I_IndexStyle> const& filter) {
  ArrayOfIndexStyles const* styles = database.get_IndexStyles();
  return Collect<I_IndexStyle>([&] { return styles ? styles->get_Count() : 0u; },
                               [&](uint32_t i) { return styles->get_ItemAt(i); }, filter);
}

SchemaListPtr<I_Link> CollectLinks(I_DatabaseEx& database, SchemaFilter<I_Link> const& filter) {
  return Collect<I_Link>([&] { return database.get_LinkCount(); },
                         [&](uint32_t i) { return database.get_Link(i); }, filter);
}

SchemaListPtr<I_View> CollectViews(I_DatabaseEx& database, SchemaFilter<I_View> const& filter) {
  return Collect<I_View>([&] { return database.get_ViewCount(); },
                         [&](uint32_t i) { return database.get_View(i); }, filter);
}

SchemaListPtr<I_StoredProcedure> CollectStoredProcedures(I_DatabaseEx& database,
                                                         SchemaFilter<I_StoredProcedure> const& filter) {
  return Collect<I_StoredProcedure>([&] { return database.get_ProcedureCount(); },
                                    [&](uint32_t i) { return database.get_Procedure(i); }, filter);
}

SchemaListPtr<I_Trigger> CollectTriggers(I_DatabaseEx& database, SchemaFilter<I_Trigger> const& filter) {
  return Collect<I_Trigger>([&] { return database.get_TriggerCount(); },
                            [&](uint32_t i) { return database.get_Trigger(i); }, filter);
}

SchemaListPtr<I_UDF_Aggr> CollectUDFAggregates(I_DatabaseEx& database,
                                               SchemaFilter<I_UDF_Aggr> const& filter) {
  return Collect<I_UDF_Aggr>([&] { return database.get_UDF_AggrCount(); },
                             [&](uint32_t i) { return database.get_UDF_Aggr(i); }, filter);
}

void SortByNameForDump(SchemaList<I_Table>& list) {
  SortByName(list);
}
void SortByNameForDump(SchemaList<I_IndexStyle>& list) {
  SortByName(list);
}
void SortByNameForDump(SchemaList<I_Link>& list) {
  SortByName(list);
}
void SortByNameForDump(SchemaList<I_View>& list) {
  SortByName(list);
}
void SortByNameForDump(SchemaList<I_StoredProcedure>& list) {
  SortByName(list);
}
void SortByNameForDump(SchemaList<I_UDF_Aggr>& list) {
  SortByName(list);
}

SchemaListPtr<I_Table> GetPermanentTables(I_DatabaseEx& database) {
  return CollectTables(database, IsPermanent);
}

SchemaListPtr<I_Table> GetSystemTables(I_DatabaseEx& database) {
  return CollectTables(database, IsSystem);
}

SchemaListPtr<I_Table> GetPermanentAndSystemTables(I_DatabaseEx& database) {
  return CollectTables(database, IsPermanentOrSystem);
}

SchemaListPtr<I_Table> GetTablesForDump(I_DatabaseEx& database) {
  return Sorted(GetPermanentAndSystemTables(database));
}

SchemaListPtr<I_IndexStyle> GetUserIndexStyles(I_DatabaseEx& database) {
  return CollectIndexStyles(database, IsNotTemporary<I_IndexStyle>);
}

SchemaListPtr<I_IndexStyle> GetIndexStylesForDump(I_DatabaseEx& database) {
  return Sorted(GetUserIndexStyles(database));
}

SchemaListPtr<I_Link> GetUserLinks(I_DatabaseEx& database) {
  return CollectLinks(database, IsNotTemporary<I_Link>);
}

SchemaListPtr<I_Link> GetLinksForDump(I_DatabaseEx& database) {
  return Sorted(GetUserLinks(database));
}

SchemaListPtr<I_View> GetUserViews(I_DatabaseEx& database) {
  return CollectViews(database, IsNotTemporary<I_View>);
}

SchemaListPtr<I_View> GetViewsForDump(I_DatabaseEx& database) {
  return Sorted(GetUserViews(database));
}

SchemaListPtr<I_StoredProcedure> GetStoredProcedures(I_DatabaseEx& database) {
  return CollectStoredProcedures(database, nullptr);
}

SchemaListPtr<I_StoredProcedure> GetStoredProceduresForDump(I_DatabaseEx& database) {
  // A procedure an extension registered for the database while it runs has
  // no text to write: its extension registers it again.
  return Sorted(CollectStoredProcedures(database, [](I_StoredProcedure& procedure) {
    auto const* stored = dynamic_cast<I_SchemaStorable_Impl const*>(&procedure);
    return !stored || stored->get_IsPersistent();
  }));
}

SchemaListPtr<I_Trigger> GetTriggers(I_DatabaseEx& database) {
  return CollectTriggers(database, nullptr);
}

SchemaListPtr<I_UDF_Aggr> GetUDFAggregates(I_DatabaseEx& database) {
  return CollectUDFAggregates(database, nullptr);
}

SchemaListPtr<I_UDF_Aggr> GetUDFAggregatesForDump(I_DatabaseEx& database) {
  return Sorted(GetUDFAggregates(database));
}

}  // namespace tqr
