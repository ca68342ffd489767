#include "zshared/values/extensions/engine_extensions.h"

#include <atomic>

namespace tqr::zsql {
namespace {

// Released when the library unloads, at process end.
smart_ptr<I_DuckDBExtension> gDuckDB;
smart_ptr<I_SqliteExtension> gSqlite;
CreateDatabaseFunction gCreateDatabase = nullptr;
OnZarquineShutDownFunction gOnShutDown = nullptr;
std::atomic<bool> gCancellationAllowed{false};

}  // namespace

void SetDuckDBExtension(smart_ptr<I_DuckDBExtension> ext) {
  gDuckDB = std::move(ext);
}
void SetSqliteExtension(smart_ptr<I_SqliteExtension> ext) {
  gSqlite = std::move(ext);
}
smart_ptr<I_DuckDBExtension> GetDuckDBExtension() {
  return gDuckDB;
}
smart_ptr<I_SqliteExtension> GetSqliteExtension() {
  return gSqlite;
}

void SetCreateDatabaseFunction(CreateDatabaseFunction fn) {
  gCreateDatabase = fn;
}

CreateDatabaseFunction GetCreateDatabaseFunction() {
  return gCreateDatabase;
}

smart_ptr<I_SqlDatabase> CreateLocalSQLDatabase(EStorageType storage, bool flag) {
  if (!gCreateDatabase) return {};
  return gCreateDatabase(storage, flag);
}

void SetOnZarquineShutDownFunction(OnZarquineShutDownFunction fn) {
  gOnShutDown = fn;
}

void OnZarquineShutDown() {
  if (gOnShutDown) gOnShutDown();
}

void SetLocalSqlCancellationApp(ESpecialApp app) {
  gCancellationAllowed.store(app >= 1 && app <= 3, std::memory_order_relaxed);
}

bool IsLocalSqlCancellationAllowed() {
  return gCancellationAllowed.load(std::memory_order_relaxed);
}

}  // namespace tqr::zsql
