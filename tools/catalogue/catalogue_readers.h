// The catalogue readers: per engine, the catalogue statements that fill the
// schema snapshot, run read-only through the open database. Every result is
// read whole into memory before it is used; nothing here catches an error,
// so a failing statement stops the snapshot before anything is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/catalogue/schema_snapshot.h"
#include "zshared/values/sql/engine_databases.h"
#include "zshared/values/sql/i_sql_database.h"

namespace ZCLI {

// One statement's whole result: column names and rows of optional cells
// (absent for NULL), all UTF-8. No cursor gives no columns and no rows.
struct ZCLI_QueryRows {
  std::vector<std::string> columns;
  std::vector<std::vector<OptionalText>> rows;
};

ZCLI_QueryRows queryZarquineRows(tqr::zsql::I_SqlDatabase& database, std::string const& text);
ZCLI_QueryRows querySqliteRows(tqr::zsql::I_SqliteDatabase& database, std::string const& text);

std::string buildZarquineSchemaJson(tqr::zsql::I_SqlDatabase& database);
std::string buildSqliteSchemaJson(tqr::zsql::I_SqliteDatabase& database);

void readZarquineObject(tqr::zsql::I_SqlDatabase& database, ZCLI_SchemaObject& object);
void readSqliteObject(tqr::zsql::I_SqliteDatabase& database, ZCLI_SchemaObject& object);
std::vector<ZCLI_SchemaLink> readZarquineLinks(ZCLI_QueryRows const& rows);

// The cell of the first column of that name; absent past the rows or cells.
OptionalText rowValue(ZCLI_QueryRows const& rows, size_t row, std::string_view column);
std::string rowText(ZCLI_QueryRows const& rows, size_t row, std::string_view column);
// Only "1", "true" and "TRUE".
bool isTrueText(OptionalText const& text);
// The quote, the text with each quote doubled, the quote.
std::string quoteSqlText(std::string_view text, char quote);
// A name as the native lexer reads it: a quoted identifier ends at the
// first closing quote and knows no escape, so the name goes between double
// quotes, or between backquotes when it holds a double quote. A name that
// holds both cannot be written and is refused.
std::string quoteZarquineName(std::string_view name);
// Names separated by ", ", each possibly double-quoted with "" inside.
std::vector<std::string> splitNameList(OptionalText const& text);

}  // namespace ZCLI
