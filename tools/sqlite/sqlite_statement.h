// The first statement of an SQLite text. SqlQuery runs it to its end at
// once: the rows go into the cursor and the statement is finished before
// the result returns, so a statement that changes data changes it once.
#pragma once

#include <string>
#include <string_view>

#include "tools/sqlite/sqlite_database.h"
#include "zshared/values/sql/query_result.h"

namespace tqr::zsql {

class SqliteStatement_Imp : public UnknownImpl<I_SqliteStatement> {
 public:
  SqliteStatement_Imp(smart_ptr<SqliteDatabase_Imp> database, std::string text);
  ~SqliteStatement_Imp() override;
  SqliteStatement_Imp(const SqliteStatement_Imp&) = delete;
  SqliteStatement_Imp& operator=(const SqliteStatement_Imp&) = delete;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  void Prepare() override;
  smart_ptr<SqliteQueryResult> SqlQuery(int32_t location) override;
  String get_UnusedQuery() const override;

 private:
  void Finish();

  smart_ptr<SqliteDatabase_Imp> mDatabase;
  std::string mText;
  sqlite3_stmt* mStatement = nullptr;
  bool mPrepared = false;
  bool mTailKnown = false;
  // Where the text after the first statement starts.
  size_t mTail = 0;
};

// Whether the text holds nothing but blanks, comments and semicolons.
bool IsBlankSql(std::string_view text);

}  // namespace tqr::zsql
