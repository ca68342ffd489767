#include "zkernel/sql/sessions/local_connection.h"

#include <atomic>
#include <mutex>

#include "zkernel/base/context/notification_center.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql {

namespace {

// The process's connection: made once, never destroyed before the process
// ends, so that every SQL database can report its end to it.
std::atomic<LocalConnection*> gConnection{nullptr};
std::mutex gConnectionCreation;

String FromLatin(char const* text) {
  return text ? String(text) : String();
}

I_DatabaseEx* KernelFace(I_Database* database) {
  return database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId))
                  : nullptr;
}

void FlushDatabase(I_Database* database) {
  if (I_DatabaseEx* kernel = KernelFace(database)) kernel->Flush();
}

}  // namespace

LocalConnection& GetLocalConnectionObject() {
  if (LocalConnection* connection = gConnection.load(std::memory_order_acquire)) return *connection;
  std::lock_guard<std::mutex> guard(gConnectionCreation);
  LocalConnection* connection = gConnection.load(std::memory_order_relaxed);
  if (!connection) {
    connection = new LocalConnection;
    // The process keeps this reference to its end.
    connection->AddRef();
    gConnection.store(connection, std::memory_order_release);
  }
  return *connection;
}

smart_ptr<I_SqlConnection> GetLocalConnection() {
  return smart_ptr<I_SqlConnection>(static_cast<I_SqlConnection*>(&GetLocalConnectionObject()));
}

LocalConnection::~LocalConnection() = default;

INTERFACE_ITEM const* LocalConnection::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {
      {kIID_Connection, FaceOffset<I_Connection>(this)},
      {I_SqlConnection::kInterfaceId, FaceOffset<I_SqlConnection>(this)},
      {I_SqlConnectionEx::kInterfaceId, FaceOffset<I_SqlConnectionEx>(this)},
      {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
      {0, 0}};
  return table;
}

// ---- running SQL

I_SqlDatabase& LocalConnection::Target() {
  if (!mActive) UseDumbDatabase();
  return *mActive;
}

smart_ptr<I_Cursor> LocalConnection::SqlSelect(const String& query, ECursorLocation location,
                                               ELockType lockType, ECursorDirection direction,
                                               smart_ptr<BindValues> binds) {
  StGlobalEngineLock lock;
  return Target().SqlSelect(query, location, lockType, direction, std::move(binds));
}

uint32_t LocalConnection::SqlExecute(const String& query, smart_ptr<BindValues> binds) {
  StGlobalEngineLock lock;
  return Target().SqlExecute(query, std::move(binds));
}

smart_ptr<QueryResult> LocalConnection::SqlQuery(const String& query, ECursorLocation location,
                                                 ELockType lockType, ECursorDirection direction,
                                                 smart_ptr<BindValues> binds) {
  StGlobalEngineLock lock;
  return Target().SqlQuery(query, location, lockType, direction, std::move(binds));
}

smart_ptr<QueryResult> LocalConnection::SqlQueryEx(const String& query, uint16_t options,
                                                   ECursorLocation location, ELockType lockType,
                                                   ECursorDirection direction, smart_ptr<BindValues> binds) {
  StGlobalEngineLock lock;
  return Target().SqlQueryEx(query, options, location, lockType, direction, std::move(binds));
}

void LocalConnection::put_ActiveDatabase(smart_ptr<I_SqlDatabase> database) {
  StGlobalEngineLock lock;
  mActive = database.get();
}

smart_ptr<I_SqlDatabase> LocalConnection::get_ActiveDatabase() const {
  StGlobalEngineLock lock;
  return smart_ptr<I_SqlDatabase>(mActive);
}

void LocalConnection::UseDumbDatabase() {
  StGlobalEngineLock lock;
  if (!mDumb) {
    smart_ptr<I_SqlDatabase> made = CreateSqlDatabase(kStorage_RAM, false);
    smart_ptr<I_Database> base = made->get_BaseDatabase();
    smart_ptr<I_Location> location(CreateDiskLocation("system_dumb.zdb"));
    DatabaseManager::get_DatabaseManager()->RegisterDumbDatabase(base);
    base->put_Location(location);
    // In memory: no file is written.
    KernelFace(base.get())->Create();
    mDumb = made.get();
  }
  put_ActiveDatabase(smart_ptr<I_SqlDatabase>(mDumb));
}

// ---- the engines' versions and counters

String LocalConnection::get_SqliteLibVersion() const {
  smart_ptr<I_SqliteExtension> extension = GetSqliteExtension();
  return extension ? FromLatin(extension->get_LibraryVersion()) : String();
}

int32_t LocalConnection::get_CurrentStatus(int32_t counter) const {
  smart_ptr<I_SqliteExtension> extension = GetSqliteExtension();
  return extension ? extension->get_CurrentStatus(counter) : 0;
}

int32_t LocalConnection::get_HighestStatus(int32_t counter) const {
  smart_ptr<I_SqliteExtension> extension = GetSqliteExtension();
  return extension ? extension->get_HighestStatus(counter) : 0;
}

String LocalConnection::get_DuckDBLibVersion() const {
  smart_ptr<I_DuckDBExtension> extension = GetDuckDBExtension();
  return extension ? FromLatin(extension->get_LibraryVersion()) : String();
}

smart_ptr<I_NotificationCenter> LocalConnection::GetNotificationCenter() {
  return ::tqr::GetNotificationCenter();
}

// ---- the kernel's side

void LocalConnection::OnDatabaseDestroy(I_SqlDatabase* database) {
  if (mActive == database) mActive = nullptr;
  if (mDumb == database) mDumb = nullptr;
  if (database) UnRegisterAffectedDb(database->get_BaseDatabase().get());
}

void LocalConnection::OnZarquineShutDown() {
  StGlobalEngineLock lock;
  // The database register releases the placeholder itself.
  mDumb = nullptr;
  if (mAffected)
    while (mAffected->get_Count() != 0) mAffected->RemoveLast();
  DestroySqlParserPool();
}

void LocalConnection::RegisterAffectedDb(I_Database* database) {
  if (!database) return;
  if (!mAffected) mAffected = smart_ptr<ArrayOfPtrs<I_Database*>>(new ArrayOfPtrs<I_Database*>(10));
  if (mAffected->FindIndex(database) == 0) mAffected->Append(database);
}

void LocalConnection::UnRegisterAffectedDb(I_Database* database) {
  if (mAffected) mAffected->RemoveAt(mAffected->FindIndex(database));
}

void LocalConnection::Flush() {
  smart_ptr<I_Database> active = mActive ? mActive->get_BaseDatabase() : nullptr;
  FlushDatabase(active.get());
  if (!mAffected) return;
  for (uint32_t i = 1; i <= mAffected->get_Count(); ++i)
    if (I_Database* database = mAffected->get_ItemAt(i); database != active.get()) FlushDatabase(database);
  while (mAffected->get_Count() != 0) mAffected->RemoveLast();
}

// ---- the engine factories and the shutdown hook

smart_ptr<I_SqliteDatabase> CreateSqliteDatabase(smart_ptr<I_Location> location, int32_t a, int32_t b) {
  smart_ptr<I_SqliteExtension> extension = GetSqliteExtension();
  if (!extension) throw xInternalError(ERR_INTERNAL_ERROR);
  return extension->CreateDatabase(std::move(location), a, b);
}

smart_ptr<I_DuckDBDatabase> CreateDuckDBDatabase(smart_ptr<I_Location> location) {
  smart_ptr<I_DuckDBExtension> extension = GetDuckDBExtension();
  if (!extension) throw xInternalError(ERR_INTERNAL_ERROR);
  return extension->CreateDatabase(std::move(location));
}

smart_ptr<I_DuckDBDatabase> RestoreDuckDBDatabase(smart_ptr<I_Location> database,
                                                  smart_ptr<I_Location> backup) {
  smart_ptr<I_DuckDBExtension> extension = GetDuckDBExtension();
  if (!extension) throw xInternalError(ERR_INTERNAL_ERROR);
  return extension->RestoreDatabase(std::move(database), std::move(backup));
}

void ZSQL_OnZarquineShutDown() {
  smart_ptr<I_SqlConnection> connection = GetLocalConnection();
  auto* ex = static_cast<I_SqlConnectionEx*>(connection->QueryInterface(I_SqlConnectionEx::kInterfaceId));
  if (!ex) throw xInternalError(ERR_INTERNAL_ERROR);
  ex->OnZarquineShutDown();
}

}  // namespace tqr::zsql
