// The in-process SQL connection of the kernel, one per process: texts go to
// the active database, a process-wide setting that statements switch for
// their run (StDatabaseChanger) under the engine lock; without one a RAM
// placeholder database "system_dumb.zdb" is made once and used. As a client
// connection it is inert: there is no server behind it. The SQL databases
// report their end to it, and the kernel's stop shuts the SQL layer down
// through it (ZSQL_OnZarquineShutDown).
#pragma once

#include <cstdint>

#include "zkernel/sql/sessions/i_sql_connection_ex.h"
#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/connection.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/values/extensions/engine_extensions.h"
#include "zshared/values/sql/engine_databases.h"
#include "zshared/values/sql/i_sql_connection.h"

namespace tqr::zsql {

class LocalConnection final
    : public UnknownImpl<I_Connection, I_SqlConnection, I_SqlConnectionEx, ForeignPlugin_imp> {
 public:
  LocalConnection() = default;
  ~LocalConnection() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // ---- I_SqlConnection: each under the engine lock, on the active database
  // (the placeholder when none is active).
  smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lockType,
                                ECursorDirection direction, smart_ptr<BindValues> binds) override;
  uint32_t SqlExecute(const String& query, smart_ptr<BindValues> binds) override;
  smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lockType,
                                  ECursorDirection direction, smart_ptr<BindValues> binds) override;
  smart_ptr<QueryResult> SqlQueryEx(const String& query, uint16_t options, ECursorLocation location,
                                    ELockType lockType, ECursorDirection direction,
                                    smart_ptr<BindValues> binds) override;
  void put_ActiveDatabase(smart_ptr<I_SqlDatabase> database) override;
  smart_ptr<I_SqlDatabase> get_ActiveDatabase() const override;
  String get_SqliteLibVersion() const override;
  uint32_t get_SqliteDatabaseCount() const override { return 0; }
  String get_SqliteDatabaseName(uint16_t) const override { return String(); }
  int32_t get_CurrentStatus(int32_t counter) const override;
  int32_t get_HighestStatus(int32_t counter) const override;
  String get_DuckDBLibVersion() const override;
  uint32_t get_DuckDBDatabaseCount() const override { return 0; }
  String get_DuckDBDatabaseName(uint16_t) const override { return String(); }

  // ---- I_SqlConnectionEx
  void OnDatabaseDestroy(I_SqlDatabase* database) override;
  void OnZarquineShutDown() override;
  void RegisterAffectedDb(I_Database* database) override;
  void UnRegisterAffectedDb(I_Database* database) override;
  void Flush() override;

  // ---- I_Connection: no server stands behind the connection.
  void Open() override {}
  void Close(bool) override {}
  void UseSSL() override {}
  void put_AppName(String const&) override {}
  bool CancelOperation(int32_t, int64_t) override { return false; }
  int32_t get_ConnectionId() const override { return 0; }
  smart_ptr<I_NotificationCenter> GetNotificationCenter() override;
  String get_LastErrorText() const override { return String(); }

  // Makes the placeholder database active, creating it on first use.
  void UseDumbDatabase();
  // The placeholder, or null before the first SQL call without an active
  // database (and after the SQL layer's shutdown).
  I_SqlDatabase* get_DumbDatabase() const { return mDumb; }
  // The active database as it stands, without a reference, and its switch,
  // for the statement runs that switch it around every run; the caller holds
  // the lock.
  I_SqlDatabase* get_ActiveRaw() const { return mActive; }
  void put_ActiveRaw(I_SqlDatabase* database) { mActive = database; }
  // How many databases wait for the next Flush.
  uint32_t get_AffectedCount() const { return mAffected ? mAffected->get_Count() : 0; }

 private:
  // The active database, made so when none is; the caller holds the lock.
  I_SqlDatabase& Target();

  I_SqlDatabase* mActive = nullptr;
  // The database register holds the placeholder's only reference.
  I_SqlDatabase* mDumb = nullptr;
  smart_ptr<ArrayOfPtrs<I_Database*>> mAffected;
};

// The process's connection with a new reference, made on the first call.
smart_ptr<I_SqlConnection> GetLocalConnection();
// The connection's own class, for the kernel's callers.
LocalConnection& GetLocalConnectionObject();

// The engine factories: each hands the work to the registered engine
// extension; without one, xInternalError ERR_INTERNAL_ERROR.
smart_ptr<I_SqliteDatabase> CreateSqliteDatabase(smart_ptr<I_Location> location, int32_t a, int32_t b);
smart_ptr<I_DuckDBDatabase> CreateDuckDBDatabase(smart_ptr<I_Location> location);
smart_ptr<I_DuckDBDatabase> RestoreDuckDBDatabase(smart_ptr<I_Location> database,
                                                  smart_ptr<I_Location> backup);

// The SQL layer's shutdown, which the kernel's stop calls through the
// foundation's hook.
void ZSQL_OnZarquineShutDown();

}  // namespace tqr::zsql
