// The native database with an SQL face. SQL texts run through its entry
// points: each opens a cancellation scope on the database, leases a parser
// from the process-wide pool and hands the text to it, which parses outside
// the engine lock and runs the statements under it (SqlQueryEx and
// SqlQueryEx2 hold the lock for the whole call). The database keeps, without
// references, the statement objects it made and the cursors open on it, with
// the cursor numbers they took, and the slot of the facade's query pool; when
// it closes it detaches its cursors and invalidates its statements before the
// native database closes.
//
// Every construction installs the native engine's trigger factory: the
// database's stored triggers then load as SQL triggers.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::zsql {

class SqlEnvironment;

class SqlDatabase final : public UnknownImpl<Database_imp, I_SqlDatabaseEx> {
 public:
  SqlDatabase(EStorageType storageType, bool privateCaches);
  ~SqlDatabase() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // ---- I_SqlDatabase
  using Database_imp::Create;
  smart_ptr<I_SqlStatement> Create(const String& query) override;
  void RemoveStatement(I_SqlStatement* statement) override;
  I_SqlStatement* get_Statement(uint32_t position) const override;
  uint32_t get_StatementCount() const override;
  smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lockType,
                                ECursorDirection direction, smart_ptr<BindValues> binds) override;
  uint32_t SqlExecute(const String& query, smart_ptr<BindRows> rows) override;
  uint32_t SqlExecute(const String& query, smart_ptr<BindValues> binds) override;
  smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lockType,
                                  ECursorDirection direction, smart_ptr<BindValues> binds) override;
  smart_ptr<QueryResult> SqlQueryEx(const String& query, uint16_t options, ECursorLocation location,
                                    ELockType lockType, ECursorDirection direction,
                                    smart_ptr<BindValues> binds) override;
  smart_ptr<QueryResult> SqlQueryEx2(const String& query, uint16_t options, ECursorLocation location,
                                     ELockType lockType, ECursorDirection direction,
                                     smart_ptr<BindValues> binds, smart_ptr<I_Location> dataFiles) override;
  uint32_t get_CursorCount() const override;
  I_Cursor* get_Cursor(uint32_t position) const override;
  smart_ptr<I_Database> get_BaseDatabase() const override;
  int32_t CancelQuery() override;

  // ---- I_SqlDatabaseEx
  I_DatabaseEx* get_DatabaseObject() const override;
  smart_ptr<I_Database> get_Database() const override { return get_BaseDatabase(); }
  bool get_EnableQueryPool() const override { return mEnableQueryPool; }
  void put_EnableQueryPool(bool enable) override { mEnableQueryPool = enable; }
  smart_ptr<I_QueryPlans>& get_QueryPool() override { return mQueryPool; }
  void AddCursor(I_Cursor* cursor) override;
  void RemoveCursor(I_Cursor* cursor) override;
  uint16_t TakeCursorNumber() override;
  void ReturnCursorNumber(uint16_t number) override;
  CancellationState::LocalRequest& get_CancellationRequest() override { return mCancellation; }

  // ---- the native database: its cursors and statements go first.
  void Close() override;

  // ---- dumps: kind 1 is an SQL dump, written and loaded through the
  // installed SQL dump engines; any other kind is the native database's.
  void Dump(smart_ptr<I_Location> dump, uint32_t kind, uint32_t content, bool formatFlag, bool flag,
            char const* encoding) override;
  using Database_imp::LoadDump;
  smart_ptr<DumpResult> LoadDump(uint16_t options, smart_ptr<I_Location> dump, smart_ptr<I_Location> database,
                                 bool sql, char const* encoding) override;
  void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint32_t kind,
                char const* encoding) override;
  void DumpWithDataFile(smart_ptr<I_Location> dump, smart_ptr<I_Location> data, uint32_t kind,
                        uint32_t content, int32_t inlineMaximum, bool externalizeStrings,
                        char const* encoding) override;
  // The SQL kind loads without switching the triggers off and without
  // giving the database a location: the database is created where it is
  // (or opened) and the dump's statements run; the first location is the
  // other kinds'. A statement that fails fails the load.
  void LoadDumpInPlace(smart_ptr<I_Location> database, smart_ptr<I_Location> dump, uint32_t kind,
                       char const* encoding) override;
  void DumpEx(smart_ptr<I_Location> dump, smart_ptr<I_Location> data, uint32_t inlineMaximum,
              bool externalizeStrings, char const* encoding) override;
  smart_ptr<DumpResult> LoadDumpEx(uint16_t options, smart_ptr<I_Location> dump, smart_ptr<I_Location> data,
                                   smart_ptr<I_Location> database, char const* encoding) override;

  // A failed statement, as the session variables "@@LastException",
  // "@@LastErrorNumber", "@@LastErrorMessage" and "@@LastErrorQuery" keep
  // it for the calling connection; secrets of the text and the message are
  // hidden. The caller rethrows.
  static void SetLastErrorVariables(SqlEnvironment const& environment, xException const& error);
  // The same for a text that failed before any statement had an
  // environment.
  static void SetLastErrorVariables(String const& query, xException const& error);

 protected:
  void OnFinalRelease() const override { LockForDestruction(); }

 private:
  void DetachSessionObjects();
  // The load that every SQL load shares: triggers off for its run, the
  // location given to a database without one, the database created or
  // opened, then flushed; a result gets the warnings, outputs and counts.
  smart_ptr<DumpResult> LoadSqlDump(smart_ptr<DumpResult> result, smart_ptr<I_Location> const& dump,
                                    smart_ptr<I_Location> const& data, smart_ptr<I_Location> const& database,
                                    char const* encoding);

  std::vector<I_Cursor*> mCursors;
  std::vector<I_SqlStatement*> mStatements;
  // Bit n - 1 stands for cursor number n.
  std::bitset<65535> mCursorNumbers;
  // No number below this one is free.
  size_t mFirstFreeNumber = 0;
  bool mEnableQueryPool = true;
  smart_ptr<I_QueryPlans> mQueryPool;
  CancellationState::LocalRequest mCancellation;
};

// A new SQL database (the foundation's factory of local SQL databases), its
// schema kept on system tables.
smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag);

// One statement of a text has run on the database for `microseconds`: the
// database's statistics count it (as a query when it left a cursor) and, when
// the database is monitored, its query statistics record the text.
void RecordStatementRun(I_SqlDatabaseEx& database, SqlEnvironment const& environment, uint64_t microseconds);
// Whether RecordStatementRun would keep a statement's time on the database
// now: only then is a run worth timing.
bool KeepsStatementTimes(I_SqlDatabaseEx& database);

// The SQL face of a native database; null for a database without one.
I_SqlDatabaseEx* SqlFaceOf(I_Database* database);

}  // namespace tqr::zsql
