// An SQL connection (interface id 1906): texts go to its active database.
// The kernel's in-process connection falls back to a placeholder database in
// memory when none is active; the client library's connections reach a
// server. The version and status questions answer for the engine extensions
// registered in the process (empty text or 0 when one is missing).
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/i_sql_database.h"
#include "zshared/values/sql/query_result.h"
#include "zshared/values/sql/sql_enums.h"

namespace tqr::zsql {

class I_SqlConnection : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1906;

  // Each runs the active database's operation of the same name.
  virtual smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location = kCursor_Server,
                                        ELockType lockType = kLock_NoLocks,
                                        ECursorDirection direction = kDirection_ForwardOnly,
                                        smart_ptr<BindValues> binds = {}) = 0;
  virtual uint32_t SqlExecute(const String& query, smart_ptr<BindValues> binds = {}) = 0;
  virtual smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location = kCursor_Server,
                                          ELockType lockType = kLock_NoLocks,
                                          ECursorDirection direction = kDirection_ForwardOnly,
                                          smart_ptr<BindValues> binds = {}) = 0;
  virtual smart_ptr<QueryResult> SqlQueryEx(const String& query, uint16_t options, ECursorLocation location,
                                            ELockType lockType, ECursorDirection direction,
                                            smart_ptr<BindValues> binds) = 0;

  // The active database is held without a reference; null is allowed.
  virtual void put_ActiveDatabase(smart_ptr<I_SqlDatabase> database) = 0;
  virtual smart_ptr<I_SqlDatabase> get_ActiveDatabase() const = 0;

  virtual String get_SqliteLibVersion() const = 0;
  virtual uint32_t get_SqliteDatabaseCount() const = 0;
  virtual String get_SqliteDatabaseName(uint16_t position) const = 0;
  virtual int32_t get_CurrentStatus(int32_t counter) const = 0;
  virtual int32_t get_HighestStatus(int32_t counter) const = 0;
  virtual String get_DuckDBLibVersion() const = 0;
  virtual uint32_t get_DuckDBDatabaseCount() const = 0;
  virtual String get_DuckDBDatabaseName(uint16_t position) const = 0;
};

}  // namespace tqr::zsql
