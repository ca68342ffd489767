#include "zkernel/maintenance/dump/sql_dump_engines.h"

#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/maintenance/dump/dumper_sql.h"
#include "zkernel/maintenance/dump/loader_sql.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {
namespace {

smart_ptr<I_SqlDatabaseEx> SqlDatabaseOf(I_DatabaseEx& database) {
  auto* face = static_cast<I_SqlDatabaseEx*>(database.QueryInterface(I_SqlDatabaseEx::kInterfaceId));
  if (!face) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "an SQL dump needs an SQL database");
  return smart_ptr<I_SqlDatabaseEx>(face);
}

}  // namespace

void InstallSqlDumpEngines() {
  DatabaseEngines& engines = GetDatabaseEngines();
  engines.mDumpSqlDatabase = [](I_DatabaseEx& database, I_Location& dump, I_Location* data,
                                int32_t inlineMaximum, bool externalizeStrings, EDumpData content,
                                String const& encoding) {
    SqlDumpDataFile file{smart_ptr<I_Location>(data), data ? inlineMaximum : -1, data && externalizeStrings};
    smart_ptr<Dumper_SQL> dumper(new Dumper_SQL(smart_ptr<I_Location>(&dump), std::move(file),
                                                SqlDatabaseOf(database), content, encoding));
    smart_ptr<Task_SqlDumper>(new Task_SqlDumper(dumper))->Run();
  };
  engines.mDumpSqlTable = [](I_Table& table, I_Location& dump, EDumpData content, String const& encoding) {
    smart_ptr<Dumper_SQL> dumper(
        new Dumper_SQL(smart_ptr<I_Table>(&table), smart_ptr<I_Location>(&dump), content, encoding));
    smart_ptr<Task_SqlDumper>(new Task_SqlDumper(dumper))->Run();
  };
  engines.mLoadSqlDump = [](I_DatabaseEx& database, I_Location& dump, I_Location* data,
                            String const& encoding) {
    smart_ptr<Loader_SQL> loader(new Loader_SQL(smart_ptr<I_Location>(&dump), smart_ptr<I_Location>(data),
                                                SqlDatabaseOf(database), encoding));
    smart_ptr<Task_SqlLoader>(new Task_SqlLoader(loader))->Run();
    return SqlDumpLoadCounts{loader->get_ExecutedCount(), loader->get_FailedCount(), loader->get_Failure()};
  };
}

smart_ptr<I_Database> CreateDetachedSqlDatabase(EStorageType storage, bool flag) {
  smart_ptr<I_SqlDatabase> sql = CreateSqlDatabase(storage, flag);
  auto* face = static_cast<I_SqlDatabaseEx*>(sql->QueryInterface(I_SqlDatabaseEx::kInterfaceId));
  if (!face || !face->get_DatabaseObject())
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "an SQL database without its database object");
  face->get_DatabaseObject()->InstallSchemaBeforeStorage();
  return smart_ptr<I_Database>(face->get_DatabaseObject());
}

}  // namespace tqr::zsql
