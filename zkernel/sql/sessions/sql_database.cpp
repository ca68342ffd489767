#include "zkernel/sql/sessions/sql_database.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/parser/sql_redaction.h"
#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/sql/sessions/sql_statement.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql {

namespace {

String Redacted(String const& text) {
  std::u16string const hidden = RedactSqlSecrets(text.view());
  return String(hidden.data(), static_cast<int>(hidden.size()));
}

// The error as the variables keep it: no parameter shows a secret of the text.
xException WithoutSecrets(xException const& error) {
  xException copy(error);
  for (int i = 1; i <= 4; ++i) {
    if (!copy.has_Param(i)) continue;
    String const param = copy.get_Param(i);
    String const hidden = Redacted(param);
    if (hidden != param) copy.FindAndReplaceParams(param, hidden);
  }
  return copy;
}

void Assign(char16_t const* name, smart_ptr<I_ENode> value) {
  smart_ptr<I_ENode> variable = FindOrCreateSystemVariable(nullptr, String(name));
  if (variable) variable->Assign(std::move(value));
}

void RefuseWritableClientCursor(ECursorLocation location, ELockType lockType) {
  if (location == kCursor_Client && lockType == kLock_ReadWrite)
    throw xCursorError(ERR_CURSOR_RW_CLIENT_CURSOR);
}

}  // namespace

SqlDatabase::SqlDatabase(EStorageType storageType, bool privateCaches)
    : UnknownImpl<Database_imp, I_SqlDatabaseEx>(storageType, privateCaches) {
  InstallTriggerFactory();
  InstallProcedureHooks();
}

SqlDatabase::~SqlDatabase() {
  // References taken while the database goes must not destroy it again.
  AddRef();
  GetLocalConnectionObject().OnDatabaseDestroy(this);
  try {
    if (get_IsOpen()) Close();
  } catch (xException const& error) {
    // Destruction goes on: only the log is left to hear of a failed close.
    LogWarning("The database did not close as it went", error.what(), true);
  }
  // Cursors and statements of a database that was never opened, or whose
  // close failed, must not keep pointing at it.
  DetachSessionObjects();
}

INTERFACE_ITEM const* SqlDatabase::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{I_Database::kInterfaceId, FaceOffset<I_Database>(this)},
                                         {I_DatabaseEx::kInterfaceId, FaceOffset<I_DatabaseEx>(this)},
                                         {kIID_Localizable, FaceOffset<I_Localizable>(this)},
                                         {I_Encryptable::kInterfaceId, FaceOffset<I_Encryptable>(this)},
                                         {I_EncryptableEx::kInterfaceId, FaceOffset<I_EncryptableEx>(this)},
                                         {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
                                         {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                         {I_SqlDatabase::kInterfaceId, FaceOffset<I_SqlDatabase>(this)},
                                         {I_SqlDatabaseEx::kInterfaceId, FaceOffset<I_SqlDatabaseEx>(this)},
                                         {0, 0}};
  return table;
}

// ---- statement objects

smart_ptr<I_SqlStatement> SqlDatabase::Create(const String& query) {
  StGlobalEngineLock lock;
  smart_ptr<I_SqlStatement> statement(new SqlStatement(this, query));
  mStatements.push_back(statement.get());
  return statement;
}

void SqlDatabase::RemoveStatement(I_SqlStatement* statement) {
  StGlobalEngineLock lock;
  auto const it = std::find(mStatements.begin(), mStatements.end(), statement);
  if (it == mStatements.end())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "SqlStatement does not belong to this database.");
  mStatements.erase(it);
}

I_SqlStatement* SqlDatabase::get_Statement(uint32_t position) const {
  StGlobalEngineLock lock;
  return position >= 1 && position <= mStatements.size() ? mStatements[position - 1] : nullptr;
}

uint32_t SqlDatabase::get_StatementCount() const {
  StGlobalEngineLock lock;
  return static_cast<uint32_t>(mStatements.size());
}

// ---- running texts

smart_ptr<I_Cursor> SqlDatabase::SqlSelect(const String& query, ECursorLocation location, ELockType lockType,
                                           ECursorDirection direction, smart_ptr<BindValues> binds) {
  RefuseWritableClientCursor(location, lockType);
  StCancellationScope scope(mCancellation);
  StSqlParserLease parser;
  return parser->SqlSelect(scope, this, query, location, lockType, direction, std::move(binds));
}

uint32_t SqlDatabase::SqlExecute(const String& query, smart_ptr<BindRows> rows) {
  StCancellationScope scope(mCancellation);
  uint32_t const count = rows ? rows->get_Count() : 0;
  // Every row binds the same positions: rows of another length are refused
  // before anything runs.
  for (uint32_t i = 2; i <= count; ++i) {
    BindValues const* before = rows->get_ItemAt(i - 1).get();
    BindValues const* row = rows->get_ItemAt(i).get();
    uint32_t const expected = before ? before->get_Count() : 0;
    uint32_t const given = row ? row->get_Count() : 0;
    if (given == expected) continue;
    xCardinalitySQLError const error(given < expected ? ERR_TOO_FEW_VALUES : ERR_TOO_MUCH_VALUES);
    {
      StGlobalEngineLock lock;
      SetLastErrorVariables(query, error);
    }
    throw error;
  }
  uint32_t total = 0;
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<BindValues> values(new BindValues());
    if (BindValues const* row = rows->get_ItemAt(i).get())
      for (uint32_t j = 1; j <= row->get_Count(); ++j) values->AddItem(row->get_ItemAt(j));
    StSqlParserLease parser;
    total += parser->SqlExecute(scope, this, query, std::move(values));
  }
  return total;
}

uint32_t SqlDatabase::SqlExecute(const String& query, smart_ptr<BindValues> binds) {
  StCancellationScope scope(mCancellation);
  StSqlParserLease parser;
  return parser->SqlExecute(scope, this, query, std::move(binds));
}

smart_ptr<QueryResult> SqlDatabase::SqlQuery(const String& query, ECursorLocation location,
                                             ELockType lockType, ECursorDirection direction,
                                             smart_ptr<BindValues> binds) {
  RefuseWritableClientCursor(location, lockType);
  StCancellationScope scope(mCancellation);
  StSqlParserLease parser;
  return parser->SqlQuery(scope, this, query, location, lockType, direction, std::move(binds));
}

smart_ptr<QueryResult> SqlDatabase::SqlQueryEx(const String& query, uint16_t options,
                                               ECursorLocation location, ELockType lockType,
                                               ECursorDirection direction, smart_ptr<BindValues> binds) {
  return SqlQueryEx2(query, options, location, lockType, direction, std::move(binds), nullptr);
}

smart_ptr<QueryResult> SqlDatabase::SqlQueryEx2(const String& query, uint16_t options,
                                                ECursorLocation location, ELockType lockType,
                                                ECursorDirection direction, smart_ptr<BindValues> binds,
                                                smart_ptr<I_Location> dataFiles) {
  StGlobalEngineLock lock;
  StCancellationScope scope(mCancellation);
  RefuseWritableClientCursor(location, lockType);
  StSqlParserLease parser;
  return parser->SqlQueryEx(scope, this, query, options, location, lockType, direction, std::move(binds),
                            std::move(dataFiles));
}

// ---- open cursors and their numbers

uint32_t SqlDatabase::get_CursorCount() const {
  StGlobalEngineLock lock;
  return static_cast<uint32_t>(mCursors.size());
}

I_Cursor* SqlDatabase::get_Cursor(uint32_t position) const {
  StGlobalEngineLock lock;
  return position >= 1 && position <= mCursors.size() ? mCursors[position - 1] : nullptr;
}

void SqlDatabase::AddCursor(I_Cursor* cursor) {
  StGlobalEngineLock lock;
  if (cursor) mCursors.push_back(cursor);
}

void SqlDatabase::RemoveCursor(I_Cursor* cursor) {
  StGlobalEngineLock lock;
  auto const it = std::find(mCursors.begin(), mCursors.end(), cursor);
  if (it != mCursors.end()) mCursors.erase(it);
}

uint16_t SqlDatabase::TakeCursorNumber() {
  for (size_t i = mFirstFreeNumber; i < mCursorNumbers.size(); ++i)
    if (!mCursorNumbers[i]) {
      mCursorNumbers[i] = true;
      mFirstFreeNumber = i + 1;
      return static_cast<uint16_t>(i + 1);
    }
  mFirstFreeNumber = mCursorNumbers.size();
  return 0;
}

void SqlDatabase::ReturnCursorNumber(uint16_t number) {
  if (number == 0) return;
  mCursorNumbers[number - 1u] = false;
  mFirstFreeNumber = std::min<size_t>(mFirstFreeNumber, number - 1u);
}

// ---- the faces of the same object

smart_ptr<I_Database> SqlDatabase::get_BaseDatabase() const {
  return smart_ptr<I_Database>(static_cast<I_DatabaseEx*>(const_cast<SqlDatabase*>(this)));
}

I_DatabaseEx* SqlDatabase::get_DatabaseObject() const {
  return static_cast<I_DatabaseEx*>(const_cast<SqlDatabase*>(this));
}

int32_t SqlDatabase::CancelQuery() {
  int32_t const found = mCancellation.get_State();
  if (found == CancellationState::LocalRequest::kRunning) mCancellation.RequestCancel();
  return found;
}

// ---- closing

void SqlDatabase::DetachSessionObjects() {
  if (mQueryPool) mQueryPool->Clear();
  while (!mCursors.empty()) {
    I_Cursor* cursor = mCursors.back();
    mCursors.pop_back();
    if (auto* own = dynamic_cast<Cursor*>(cursor)) own->OnDatabaseDestroy();
  }
  while (!mStatements.empty()) {
    I_SqlStatement* statement = mStatements.back();
    mStatements.pop_back();
    statement->Invalidate();
  }
}

void SqlDatabase::Close() {
  StGlobalEngineLock lock;
  DetachSessionObjects();
  GetLocalConnectionObject().OnDatabaseDestroy(this);
  Database_imp::Close();
}

// ---- the last error

void SqlDatabase::SetLastErrorVariables(SqlEnvironment const& environment, xException const& error) {
  SetLastErrorVariables(environment.mQueryText, error);
}

void SqlDatabase::SetLastErrorVariables(String const& query, xException const& error) {
  xException const kept = WithoutSecrets(error);
  Assign(u"@@LastException", smart_ptr<I_ENode>(new ENode_Exception(kept)));
  Assign(u"@@LastErrorNumber", smart_ptr<I_ENode>(new ENode_Int(static_cast<int64_t>(kept.get_ErrorCode()))));
  Assign(u"@@LastErrorMessage", smart_ptr<I_ENode>(new ENode_Str(Redacted(kept.get_ErrorString()))));
  Assign(u"@@LastErrorQuery", smart_ptr<I_ENode>(new ENode_Str(Redacted(query))));
}

// ---- factories

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag) {
  return smart_ptr<I_SqlDatabase>(new SqlDatabase(storage, flag));
}

namespace {

Database_imp* NativeOfSession(I_SqlDatabaseEx& database, I_DatabaseEx* kernel) {
  // Every statement passes here: the exact class of the session's database
  // answers without a cast searching its class tree.
  return typeid(database) == typeid(SqlDatabase) ? &static_cast<SqlDatabase&>(database)
                                                 : dynamic_cast<Database_imp*>(kernel);
}

bool RecordsQueryStatisticsNow(Database_imp* native) {
  // A database found unmonitored stays so until its switch or its opening
  // asks again: the usual answer needs neither the storage nor the calls.
  return native && !native->get_IsKnownUnmonitored() && native->get_IsOpen() &&
         native->get_IsMonitoredCached();
}

}  // namespace

void RecordStatementRun(I_SqlDatabaseEx& database, SqlEnvironment const& environment, uint64_t microseconds) {
  I_DatabaseEx* kernel = database.get_DatabaseObject();
  if (!kernel) return;
  // Statements run under the engine lock, and nothing else writes these two
  // counts: no locked add is needed.
  if (Statistics* statistics = kernel->get_Statistics())
    statistics->IncrementUnshared(environment.mResultCursor ? Db_Statistics::kSelect
                                                            : Db_Statistics::kExecute);
  if (RecordsQueryStatisticsNow(NativeOfSession(database, kernel)))
    kernel->RecordQueryStatistics(Redacted(environment.mQueryText), microseconds);
}

bool KeepsStatementTimes(I_SqlDatabaseEx& database) {
  I_DatabaseEx* kernel = database.get_DatabaseObject();
  return kernel && RecordsQueryStatisticsNow(NativeOfSession(database, kernel));
}

I_SqlDatabaseEx* SqlFaceOf(I_Database* database) {
  return database ? static_cast<I_SqlDatabaseEx*>(database->QueryInterface(I_SqlDatabaseEx::kInterfaceId))
                  : nullptr;
}

}  // namespace tqr::zsql
