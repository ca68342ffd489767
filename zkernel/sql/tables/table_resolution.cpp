#include "zkernel/sql/tables/table_resolution.h"

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

namespace {

// A database's name as qualifiers write it: without its file extension.
bool NamedBy(I_Database const& database, String const& qualifier) {
  String const& full = database.get_Name();
  int const dot = full.find(u'.', 0);
  return (dot >= 0 ? full.left(dot) : full).caseCompare(qualifier, 0) == 0;
}

// The statement's own database first: it need not be in the register (a
// database in memory is not always there).
I_DatabaseEx& QualifiedDatabase(SqlEnvironment& environment, String const& qualifier) {
  I_Database* own = environment.get_Database();
  I_Database* found = own && NamedBy(*own, qualifier)
                          ? own
                          : DatabaseManager::get_DatabaseManager()->get_Database(qualifier.c_str());
  auto* database = dynamic_cast<I_DatabaseEx*>(found);
  if (!database) throw xDBError(ERR_DB_NOT_FOUND, qualifier.c_str());
  return *database;
}

void NoteUsed(SqlEnvironment& environment, I_Unknown& found) {
  if (auto* goods = static_cast<I_Goods*>(found.QueryInterface(I_Goods::kInterfaceId)))
    environment.AddGoodsUsed(goods, true);
}

}  // namespace

void FindTableAndView(I_DatabaseEx& database, String const& name, smart_ptr<I_Table>& table,
                      smart_ptr<I_View>& view) {
  {
    StWarningsModeSaver quiet(0);
    table = smart_ptr<I_Table>(database.FindTable(name));
    view = database.get_View(name);
  }
  if (table && view) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, name.c_str());
}

void ResolveTableOrView(String const& qualifier, SqlEnvironment& environment, String const& name,
                        smart_ptr<I_Table>& table, smart_ptr<I_View>& view) {
  table = nullptr;
  view = nullptr;
  I_DatabaseEx* database = nullptr;
  if (!qualifier.isEmpty()) {
    database = &QualifiedDatabase(environment, qualifier);
  } else {
    database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
    if (!database) return;
  }
  FindTableAndView(*database, name, table, view);
  // A view's query is compiled against the statement's own database, so a
  // qualified name reaches tables only.
  if (view && !qualifier.isEmpty())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Using view from another database");
  I_Unknown* found = table ? static_cast<I_Unknown*>(table.get()) : static_cast<I_Unknown*>(view.get());
  if (!found) {
    if (gWarningsMode.Get() != 0) LogWarning("Table ( or view) is not found: ", name.c_str());
    return;
  }
  // A view's query is compiled by the item that opens it.
  NoteUsed(environment, *found);
}

}  // namespace tqr::zsql
