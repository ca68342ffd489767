// The databases of the SQLite engine extension and of the DuckDB plug-in, as
// the kernel hands them on from the engines' factories to its callers, and
// the statements of the SQLite one. The engines implement them. Failures of
// every operation arrive as exceptions, never as a status.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class SqliteQueryResult;
class I_SqliteStatement;

// One SQLite database file (or an in-memory database) that its engine opens
// on demand. Statements run while it is open; Close ends them all.
class I_SqliteDatabase : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1907;

  // True when the database's file is there (never for an in-memory one).
  virtual bool get_Exists() const = 0;
  virtual bool get_IsOpen() const = 0;
  // Create makes a new file and fails on one that exists; Open takes an
  // existing file and fails on a missing one.
  virtual void Create() = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  // The key of an encrypted database, given after Open and before the first
  // statement.
  virtual void UseEncryptionKey(const String& key) = 0;
  // Encrypts a new database with the key, or gives an encrypted one a new
  // key. `cipher` picks the cipher: 0, the library's own, is the only one.
  virtual void Encrypt(const String& key, int32_t cipher) = 0;
  // A statement over the text; its first statement runs, the rest waits.
  virtual smart_ptr<I_SqliteStatement> CreateStatement(const String& text) = 0;
  // Runs every statement of the text; results are dropped.
  virtual void SqlExecute(const String& text) = 0;
  // Asks the statement that runs now to stop; callable from any thread.
  virtual void Interrupt() = 0;
};

// The first statement of a text and what follows it.
class I_SqliteStatement : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1908;

  virtual void Prepare() = 0;
  // Runs the prepared statement to its end. `location` 1 (the only one)
  // gives a client cursor that holds every row, so the statement never runs
  // twice however often the cursor is walked. Null for a text without a
  // statement (blanks and comments).
  virtual smart_ptr<SqliteQueryResult> SqlQuery(int32_t location) = 0;
  // The text after the first statement; empty when only blanks, comments
  // and semicolons follow it.
  virtual String get_UnusedQuery() const = 0;
};

class I_DuckDBDatabase : public I_Unknown {};

}  // namespace tqr::zsql
