#include "zkernel/sql/tables/table_resolution.h"

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/header/version_probes.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"

namespace tqr::zsql {

namespace {

// The kernel face of the statement's database by its id: each statement
// resolves its tables, and a cast searches the database's whole class tree.
I_DatabaseEx* ResolvingDatabaseExOf(I_Database* database) {
  if (!database) return nullptr;
  // The engine's own SQL database is its kernel face.
  if (SqlDatabase* own = ExactCast<SqlDatabase>(database)) return own;
  if (auto* kernel = static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)))
    return kernel;
  return dynamic_cast<I_DatabaseEx*>(database);
}

// A database's name as qualifiers write it: without its file extension.
bool NamedBy(I_Database const& database, String const& qualifier) {
  String const& full = database.get_Name();
  int const dot = full.find(u'.', 0);
  return (dot >= 0 ? full.left(dot) : full).caseCompare(qualifier, 0) == 0;
}

bool NamesOwnDatabase(SqlEnvironment const& environment, String const& qualifier) {
  I_Database const* own = environment.get_Database();
  return own && NamedBy(*own, qualifier);
}

String UpperCased(String text) {
  text.toUpper();
  return text;
}

// The statement's own database first: it need not be in the register (a
// database in memory is not always there), and it is never held counted by
// an environment that may be kept in its own query pool.
I_DatabaseEx& QualifiedDatabase(SqlEnvironment& environment, String const& qualifier, String const& name) {
  if (!environment.mQualifiedNamesAllowed) {
    String text(u"Full name \"");
    text += qualifier;
    text += String(u".");
    text += name;
    text += String(u"\" is not supported in this context.");
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, text.c_str());
  }
  I_DatabaseEx* database = nullptr;
  if (NamesOwnDatabase(environment, qualifier))
    database = ResolvingDatabaseExOf(environment.get_Database());
  else if (I_SqlDatabaseEx* other = environment.FindOtherDatabase(UpperCased(qualifier)))
    database = other->get_DatabaseObject();
  if (!database) throw xDBError(ERR_DB_NOT_FOUND, qualifier.c_str());
  return *database;
}

void NoteUsed(SqlEnvironment& environment, I_Unknown& found, I_Table* table) {
  // A stored table is its own goods: its class answers without the search
  // of its interface table.
  I_Goods* goods = ExactCast<Table>(table);
  if (!goods) goods = static_cast<I_Goods*>(found.QueryInterface(I_Goods::kInterfaceId));
  if (goods) environment.AddGoodsUsed(goods, true);
}

}  // namespace

void AddQualifiedDatabase(SqlEnvironment& environment, String const& qualifier) {
  if (!environment.mQualifiedNamesAllowed || NamesOwnDatabase(environment, qualifier)) return;
  String const key = UpperCased(qualifier);
  if (environment.FindOtherDatabase(key)) return;
  I_Database* registered = DatabaseManager::get_DatabaseManager()->get_Database(key.c_str());
  auto* found = registered
                    ? static_cast<I_SqlDatabaseEx*>(registered->QueryInterface(I_SqlDatabaseEx::kInterfaceId))
                    : nullptr;
  if (!found) throw xDBError(ERR_DB_NOT_FOUND, qualifier.c_str());
  environment.AddOtherDatabase(key, smart_ptr<I_SqlDatabaseEx>(found));
}

void FindTableAndView(I_DatabaseEx& database, String const& name, smart_ptr<I_Table>& table,
                      smart_ptr<I_View>& view) {
  // A closed database keeps its tables' definitions and counts in memory,
  // and a search would build their indexes into files that are gone: every
  // statement over its tables is refused here, as the kernel refuses its
  // changes.
  if (!database.get_IsOpen())
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, GetDatabaseName(smart_ptr<I_Database>(&database)).c_str());
  auto find = [&] {
    table = smart_ptr<I_Table>(database.FindTable(name));
    view = database.get_View(name);
  };
  // Warnings are nearly always off: then the mode is left as it is, not set
  // and restored for each statement's tables.
  if (gWarningsMode.Get() == 0) {
    find();
  } else {
    StWarningsModeSaver quiet(0);
    find();
  }
  if (table && view) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, name.c_str());
}

void ResolveTableOrView(String const& qualifier, SqlEnvironment& environment, String const& name,
                        smart_ptr<I_Table>& table, smart_ptr<I_View>& view) {
  table = nullptr;
  view = nullptr;
  I_DatabaseEx* database = nullptr;
  if (!qualifier.isEmpty()) {
    database = &QualifiedDatabase(environment, qualifier, name);
  } else {
    database = ResolvingDatabaseExOf(environment.get_Database());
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
  NoteUsed(environment, *found, table.get());
}

}  // namespace tqr::zsql
