#include "zshared/foundation/hooks/pointer_checks.h"

#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr {

namespace {

template <class Item>
bool ListHolds(const ArrayOfSmartPtrs<smart_ptr<Item>>* list, const void* wanted) {
  if (!list) return false;
  for (uint32_t i = 1; i <= list->get_Count(); ++i)
    if (list->get_ItemAt(i).get() == wanted) return true;
  return false;
}

// Walks the registered databases in register order until `found` answers true.
template <class Found>
bool AnyDatabase(Found found) {
  smart_ptr<DatabaseRegister> databases = DatabaseManager::get_DatabaseManager()->get_Databases();
  for (uint32_t i = 1; i <= databases->get_Count(); ++i)
    if (found(databases->get_ItemAt(i))) return true;
  return false;
}

}  // namespace

bool IsValidDbPointer(const I_Database* db) {
  if (!db) return false;
  return AnyDatabase([db](I_Database* each) { return each == db; });
}

bool IsValidTypePointer(const I_Type* type) {
  if (!type) return false;
  return AnyDatabase([type](I_Database* db) {
    for (uint32_t i = 1, n = db->get_TypeCount(); i <= n; ++i)
      if (db->get_Type(i).get() == type) return true;
    return false;
  });
}

bool IsValidTablePointer(const I_Table* table) {
  return table && AnyDatabase([table](I_Database* db) { return ListHolds(db->get_Tables(), table); });
}

bool IsValidLinkPointer(const I_Link* link) {
  return link && AnyDatabase([link](I_Database* db) { return ListHolds(db->get_Links(), link); });
}

bool IsValidKeyValuePointer(const I_KeyValue* keyValue) {
  return keyValue &&
         AnyDatabase([keyValue](I_Database* db) { return ListHolds(db->get_KeyValues(), keyValue); });
}

bool IsValidIndexStylePointer(const I_IndexStyle* indexStyle) {
  return indexStyle &&
         AnyDatabase([indexStyle](I_Database* db) { return ListHolds(db->get_IndexStyles(), indexStyle); });
}

}  // namespace tqr
