// The SQL face of a native database (interface id 1905): SQL texts run on it,
// statement objects are made by it, and it lists the cursors open on it. The
// kernel implements it in-process and the client library for remote
// databases. SqlSelect, SqlExecute and SqlQuery take no engine lock of their
// own (their texts parse outside it and run under it); the rest take it.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/query_result.h"
#include "zshared/values/sql/sql_enums.h"

namespace tqr::zsql {

class I_SqlStatement;

// The values of the `?` of a text, by position from 1.
using BindValues = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
// Rows of bind values: the text runs once per row.
using BindRows = ArrayOfSmartPtrs<smart_ptr<BindValues>>;

class I_SqlDatabase : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1905;

  // ---- statement objects: listed without a reference from Create until
  // their release or the database's close, which invalidates them.
  virtual smart_ptr<I_SqlStatement> Create(const String& query) = 0;
  // xFeatureError ERR_FEATURE_NOT_SUPPORTED for a statement not listed.
  virtual void RemoveStatement(I_SqlStatement* statement) = 0;
  // From 1; null for 0 or past the count. No reference is added.
  virtual I_SqlStatement* get_Statement(uint32_t position) const = 0;
  virtual uint32_t get_StatementCount() const = 0;

  // ---- running texts. A client cursor with write locks is refused
  // (xCursorError ERR_CURSOR_RW_CLIENT_CURSOR) before anything is parsed.
  // The cursor the text's last statement left, or null.
  virtual smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location = kCursor_Server,
                                        ELockType lockType = kLock_NoLocks,
                                        ECursorDirection direction = kDirection_ForwardOnly,
                                        smart_ptr<BindValues> binds = {}) = 0;
  // Once per row; the sum of the affected counts. Rows of unequal length
  // are refused (xCardinalitySQLError) before anything runs.
  virtual uint32_t SqlExecute(const String& query, smart_ptr<BindRows> rows) = 0;
  virtual uint32_t SqlExecute(const String& query, smart_ptr<BindValues> binds = {}) = 0;
  virtual smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location = kCursor_Server,
                                          ELockType lockType = kLock_NoLocks,
                                          ECursorDirection direction = kDirection_ForwardOnly,
                                          smart_ptr<BindValues> binds = {}) = 0;
  // The result is made with the options (kQueryOption_...): its lists
  // collect the warnings, tunes and outputs of the run.
  virtual smart_ptr<QueryResult> SqlQueryEx(const String& query, uint16_t options, ECursorLocation location,
                                            ELockType lockType, ECursorDirection direction,
                                            smart_ptr<BindValues> binds) = 0;
  // The same with the location of the files that binds of files read.
  virtual smart_ptr<QueryResult> SqlQueryEx2(const String& query, uint16_t options, ECursorLocation location,
                                             ELockType lockType, ECursorDirection direction,
                                             smart_ptr<BindValues> binds,
                                             smart_ptr<I_Location> dataFiles) = 0;

  // ---- open cursors, from 1; no reference is added, null past the count.
  virtual uint32_t get_CursorCount() const = 0;
  virtual I_Cursor* get_Cursor(uint32_t position) const = 0;

  // The native database of the same object.
  virtual smart_ptr<I_Database> get_BaseDatabase() const = 0;
  // Asks the running text to stop at its next check (from any thread);
  // answers the state found: 0 idle, 1 running, 2 asked already.
  virtual int32_t CancelQuery() = 0;

  // The extended SQL dump: data longer than the inline maximum (and every
  // string, with the flag) goes into the data file. Its load answers a
  // result made with the option bits (1 warnings, 4 outputs). A database
  // without the extended dump refuses both as not supported.
  virtual void DumpEx(smart_ptr<I_Location> /*dump*/, smart_ptr<I_Location> /*data*/,
                      uint32_t /*inlineMaximum*/, bool /*externalizeStrings*/, char const* /*encoding*/) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DumpEx");
  }
  virtual smart_ptr<DumpResult> LoadDumpEx(uint16_t /*options*/, smart_ptr<I_Location> /*dump*/,
                                           smart_ptr<I_Location> /*data*/, smart_ptr<I_Location> /*database*/,
                                           char const* /*encoding*/) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadDumpEx");
  }
};

}  // namespace tqr::zsql
