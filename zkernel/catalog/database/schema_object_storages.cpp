#include "zkernel/catalog/database/schema_object_storages.h"

#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr {
namespace {

template <class Action>
void ForEachListed(ArrayOfSmartPtrs<smart_ptr<I_Link>> const* list, Action action) {
  if (!list) return;
  for (uint32_t i = 1; i <= list->get_Count(); ++i)
    if (I_Link* item = list->get_ItemAt(i).get()) action(*item);
}

I_Storage* StorageFace(I_Unknown& object) {
  return static_cast<I_Storage*>(object.QueryInterface(I_Storage::kInterfaceId));
}

}  // namespace

void FlushSchemaObjectStorages(I_Database& database) {
  if (ArrayOfTables const* tables = database.get_Tables())
    for (uint32_t i = 1; i <= tables->get_Count(); ++i) {
      I_Table* table = tables->get_ItemAt(i).get();
      auto* kernel =
          table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
      if (!kernel || kernel->get_IsTemporary()) continue;
      if (smart_ptr<I_Storage> storage = kernel->get_TableStorage()) storage->Flush();
    }
  ForEachListed(database.get_Links(), [](I_Link& link) {
    if (I_Storage* storage = StorageFace(link)) storage->Flush();
  });
  if (ArrayOfKeyValues const* keyValues = database.get_KeyValues())
    for (uint32_t i = 1; i <= keyValues->get_Count(); ++i)
      if (I_KeyValue* keyValue = keyValues->get_ItemAt(i).get())
        if (I_Storage* storage = StorageFace(*keyValue)) storage->Flush();
}

void CloseSchemaObjectStorages(I_Database& database, bool all) {
  if (ArrayOfKeyValues const* keyValues = database.get_KeyValues())
    for (uint32_t i = 1; i <= keyValues->get_Count(); ++i)
      if (I_KeyValue* keyValue = keyValues->get_ItemAt(i).get())
        if (I_Storage* storage = StorageFace(*keyValue)) storage->Close();
  ForEachListed(database.get_Links(), [all](I_Link& link) {
    auto const* kernel = dynamic_cast<I_LinkEx const*>(&link);
    if (!all && kernel && kernel->get_IsStatic()) return;
    if (I_Storage* storage = StorageFace(link)) storage->Close();
  });
  if (ArrayOfTables const* tables = database.get_Tables())
    for (uint32_t i = 1; i <= tables->get_Count(); ++i) {
      I_Table* table = tables->get_ItemAt(i).get();
      auto* kernel =
          table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
      if (!kernel || (!all && kernel->get_StorageFlag() != 0)) continue;
      if (smart_ptr<I_Storage> storage = kernel->get_TableStorage()) storage->Close();
    }
}

}  // namespace tqr
