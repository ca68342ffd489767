#include "zshared/values/extensions/field_pointer_check.h"

#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/i_sql_database.h"

namespace tqr::zsql {
namespace {

bool TableHasField(I_Table const& table, I_Field const* field) {
  const uint32_t count = table.get_FieldCount();
  for (uint32_t i = 1; i <= count; ++i) {
    if (table.get_Field(static_cast<uint16_t>(i)).get() == field) return true;
  }
  return false;
}

// The fields of the cursors open on the database, when it lists them.
bool CursorsHaveField(I_Database& db, I_Field const* field) {
  auto* sql = static_cast<I_SqlDatabase*>(db.QueryInterface(I_SqlDatabase::kInterfaceId));
  if (!sql) return false;
  for (uint32_t c = 1, n = sql->get_CursorCount(); c <= n; ++c) {
    I_Cursor* cursor = sql->get_Cursor(c);
    auto* table = cursor ? static_cast<I_Table*>(cursor->QueryInterface(I_Table::kInterfaceId)) : nullptr;
    if (table && TableHasField(*table, field)) return true;
  }
  return false;
}

}  // namespace

bool IsValidFieldPointer(I_Field const* field) {
  if (!field) return false;
  smart_ptr<DatabaseRegister> databases = DatabaseManager::get_DatabaseManager()->get_Databases();
  if (!databases) return false;
  for (uint32_t d = 1; d <= databases->get_Count(); ++d) {
    I_Database* db = databases->get_ItemAt(d);
    if (!db) continue;
    if (ArrayOfTables const* tables = db->get_Tables())
      for (uint32_t t = 1; t <= tables->get_Count(); ++t) {
        I_Table const* table = tables->get_ItemAt(t).get();
        if (table && TableHasField(*table, field)) return true;
      }
    if (CursorsHaveField(*db, field)) return true;
  }
  return false;
}

}  // namespace tqr::zsql
