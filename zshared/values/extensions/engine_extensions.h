// The process-wide slots that the kernel and the plug-ins fill from the
// other side of the foundation library: the DuckDB and SQLite engine
// extensions, the factory of local SQL databases, the SQL layer's shutdown
// callback and the permission to cancel local SQL. The slots take no lock:
// they are written at start-up, before the threads that read them work.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/sql/i_sql_database.h"

namespace tqr {

class String;
class I_Location;

// Programs that run the kernel in-process and may cancel their own SQL.
enum ESpecialApp : int32_t {
  kSpecialAppNone = 0,
};

namespace zsql {

class I_DuckDBDatabase;
class I_DuckDBCursor;
class I_SqliteDatabase;

// The DuckDB engine, installed by its plug-in.
class I_DuckDBExtension : public I_Unknown {
 public:
  virtual char const* get_LibraryVersion() = 0;
  virtual smart_ptr<I_DuckDBDatabase> CreateDatabase(smart_ptr<I_Location> location) = 0;
  // The rows of a client cursor (an array of value arrays), or null.
  virtual smart_ptr<I_Unknown> get_ClientCursorRecords(smart_ptr<I_DuckDBCursor> cursor) = 0;
  virtual bool IsClientCursor(smart_ptr<I_DuckDBCursor> cursor) = 0;
  virtual bool IsDatabaseRegistered(String const& path) = 0;
  virtual bool IsDuckDBFile(smart_ptr<I_Location> location) = 0;
  virtual bool IsMemoryPath(String const& path) = 0;
  virtual smart_ptr<I_DuckDBDatabase> RestoreDatabase(smart_ptr<I_Location> database,
                                                      smart_ptr<I_Location> backup) = 0;
};

// The SQLite engine, installed by an extension from outside the system.
class I_SqliteExtension : public I_Unknown {
 public:
  virtual char const* get_LibraryVersion() = 0;
  virtual smart_ptr<I_SqliteDatabase> CreateDatabase(smart_ptr<I_Location> location, int32_t a,
                                                     int32_t b) = 0;
  virtual int32_t get_CurrentStatus(int32_t counter) = 0;
  virtual int32_t get_HighestStatus(int32_t counter) = 0;
  // True for a name that is used unchanged rather than placed in a folder.
  virtual bool IsMemoryPath(String const& path) = 0;
  // All records of a cursor (an array of value arrays).
  virtual smart_ptr<I_Unknown> get_CursorRecords(smart_ptr<I_Unknown> cursor) = 0;
};

using CreateDatabaseFunction = smart_ptr<I_SqlDatabase> (*)(EStorageType storage, bool flag);
using OnZarquineShutDownFunction = void (*)();

// A null extension empties the slot; the previous occupant is released.
void SetDuckDBExtension(smart_ptr<I_DuckDBExtension> ext);
void SetSqliteExtension(smart_ptr<I_SqliteExtension> ext);
// A new reference to the installed extension, or null.
smart_ptr<I_DuckDBExtension> GetDuckDBExtension();
smart_ptr<I_SqliteExtension> GetSqliteExtension();

void SetCreateDatabaseFunction(CreateDatabaseFunction fn);
CreateDatabaseFunction GetCreateDatabaseFunction();
// The installed factory's database, or null before the kernel has started.
smart_ptr<I_SqlDatabase> CreateLocalSQLDatabase(EStorageType storage, bool flag);

void SetOnZarquineShutDownFunction(OnZarquineShutDownFunction fn);
void OnZarquineShutDown();

// Programs 1, 2 and 3 may cancel local SQL; any other value forbids it.
void SetLocalSqlCancellationApp(ESpecialApp app);
bool IsLocalSqlCancellationAllowed();

}  // namespace zsql
}  // namespace tqr
