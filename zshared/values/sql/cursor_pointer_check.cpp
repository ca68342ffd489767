#include "zshared/values/sql/cursor_pointer_check.h"

#include "zshared/foundation/databases/database_manager.h"
#include "zshared/values/sql/i_sql_database.h"

namespace tqr::zsql {

bool IsValidCursorPointer(const I_Cursor* cursor) {
  if (!cursor) return false;
  smart_ptr<DatabaseRegister> databases = DatabaseManager::get_DatabaseManager()->get_Databases();
  if (!databases) return false;
  for (uint32_t d = 1; d <= databases->get_Count(); ++d) {
    I_Database* db = databases->get_ItemAt(d);
    auto* sql = db ? static_cast<I_SqlDatabase*>(db->QueryInterface(I_SqlDatabase::kInterfaceId)) : nullptr;
    if (!sql) continue;
    for (uint32_t c = 1, n = sql->get_CursorCount(); c <= n; ++c)
      if (sql->get_Cursor(c) == cursor) return true;
  }
  return false;
}

}  // namespace tqr::zsql
