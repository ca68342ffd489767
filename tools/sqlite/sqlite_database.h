// A database of the SQLite engine over SQLCipher. The engine's two numbers
// are how many seconds a statement waits for a lock that another connection
// holds, and the page cache in mebibytes. Keys go to the library as bytes,
// never through SQL text, and are kept nowhere.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "tools/sqlite/i_sqlite_read_only.h"
#include "tools/sqlite/sqlite_api.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/values/sql/engine_databases.h"

namespace tqr::zsql {

class SqliteDatabase_Imp : public UnknownImpl<I_SqliteDatabase, I_SqliteReadOnly> {
 public:
  SqliteDatabase_Imp(smart_ptr<I_Location> location, int32_t busySeconds, int32_t cacheMebibytes);
  ~SqliteDatabase_Imp() override;
  SqliteDatabase_Imp(const SqliteDatabase_Imp&) = delete;
  SqliteDatabase_Imp& operator=(const SqliteDatabase_Imp&) = delete;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  bool get_Exists() const override;
  bool get_IsOpen() const override { return mHandle != nullptr; }
  void Create() override;
  void Open() override;
  void OpenReadOnly() override;
  void Close() override;
  void UseEncryptionKey(const String& key) override;
  void Encrypt(const String& key, int32_t cipher) override;
  smart_ptr<I_SqliteStatement> CreateStatement(const String& text) override;
  void SqlExecute(const String& text) override;
  void Interrupt() override;

  // The open connection; throws when the database is closed.
  sqlite3* Handle() const;
  // The open connection with the engine's settings applied, for running
  // statements on; throws when the database is closed.
  sqlite3* ReadyHandle();
  // The library's last error on the connection as an exception.
  [[noreturn]] void Fail(int code) const;
  [[noreturn]] void Fail(const char* message) const;

 private:
  // The library's busy handler: waits for another connection's lock until
  // the engine's seconds are over or the statement is interrupted.
  static int WaitForLock(void* self, int attempt);
  // The UTF-8 of a statement text; throws when the text holds a zero.
  std::string StatementText(const String& text) const;
  bool IsMemory() const;
  void RefuseMissingFile() const;
  void OpenWith(int flags);

  std::string mPath;
  int32_t mBusySeconds;
  int32_t mCacheMebibytes;
  // Written only on the owning thread; Interrupt reads it from others.
  mutable std::mutex mHandleLock;
  sqlite3* mHandle = nullptr;
  bool mKeyed = false;
  // Set by Interrupt from any thread, spent when the next statement starts.
  std::atomic<bool> mInterrupted{false};
  // The cache size waits for the first statement.
  bool mCachePending = false;
};

}  // namespace tqr::zsql
