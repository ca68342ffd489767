#include "tools/sqlite/sqlite_statement.h"

#include "tools/sqlite/sqlite_cursor.h"

namespace tqr::zsql {

bool IsBlankSql(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';') {
      ++i;
    } else if (text.substr(i, 2) == "--") {
      const size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (text.substr(i, 2) == "/*") {
      const size_t end = text.find("*/", i + 2);
      // An unclosed comment runs to the end of the text, as the library reads it.
      i = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      return false;
    }
  }
  return true;
}

SqliteStatement_Imp::SqliteStatement_Imp(smart_ptr<SqliteDatabase_Imp> database, std::string text)
    : mDatabase(std::move(database)), mText(std::move(text)) {}

SqliteStatement_Imp::~SqliteStatement_Imp() {
  Finish();
}

const INTERFACE_ITEM* SqliteStatement_Imp::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{I_SqliteStatement::kInterfaceId, 0}, {0, 0}};
  return kTable;
}

void SqliteStatement_Imp::Finish() {
  if (mStatement) sqlite3_finalize(mStatement);
  mStatement = nullptr;
}

void SqliteStatement_Imp::Prepare() {
  Finish();
  const char* tail = nullptr;
  sqlite3* handle = mDatabase->Handle();
  if (sqlite3_prepare_v2(handle, mText.data(), static_cast<int>(mText.size()), &mStatement, &tail) !=
      SQLITE_OK) {
    Finish();
    mDatabase->Fail(SQLITE_ERROR);
  }
  mTail = tail ? static_cast<size_t>(tail - mText.data()) : mText.size();
  mPrepared = true;
  mTailKnown = true;
}

smart_ptr<SqliteQueryResult> SqliteStatement_Imp::SqlQuery(int32_t location) {
  if (location != 1) mDatabase->Fail("only client cursors are supported");
  if (!mPrepared) Prepare();
  if (!mStatement) return nullptr;
  sqlite3* handle = mDatabase->Handle();
  smart_ptr<SqliteCursor_Imp> cursor;
  if (sqlite3_column_count(mStatement) > 0)
    cursor = smart_ptr<SqliteCursor_Imp>(new SqliteCursor_Imp(mStatement));
  const int totalBefore = sqlite3_total_changes(handle);
  for (;;) {
    const int code = sqlite3_step(mStatement);
    if (code == SQLITE_DONE) break;
    if (code != SQLITE_ROW) {
      // The statement's own error text, before finishing it resets the handle's.
      const std::string message = sqlite3_errmsg(handle);
      Finish();
      mDatabase->Fail(message.c_str());
    }
    if (cursor) cursor->AddRow(mStatement);
  }
  smart_ptr<SqliteQueryResult> result(new SqliteQueryResult());
  if (cursor) result->put_Cursor(smart_ptr<I_SqliteCursor>(cursor.get()));
  if (!sqlite3_stmt_readonly(mStatement)) {
    // The count of the last data change, which a schema statement leaves as it was.
    const bool changed = sqlite3_total_changes(handle) != totalBefore;
    result->put_AffectedRecords(changed ? sqlite3_changes(handle) : 0);
    result->put_LastInsertedRowID(sqlite3_last_insert_rowid(handle));
  }
  Finish();
  mPrepared = false;
  return result;
}

String SqliteStatement_Imp::get_UnusedQuery() const {
  if (!mTailKnown) return String("");
  const std::string_view rest = std::string_view(mText).substr(mTail);
  if (IsBlankSql(rest)) return String("");
  return StringOfUtf8(rest.data(), rest.size());
}

}  // namespace tqr::zsql
