// The statement runners and the helpers that read their rows.
#include <stdexcept>

#include "tools/catalogue/catalogue_readers.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/values/sql/engine_cursors.h"
#include "zshared/values/sql/query_result.h"

namespace ZCLI {
namespace {

tqr::String fromUtf8(std::string const& text) {
  return tqr::String(text.data(), static_cast<int>(text.size()), tqr::GetConverter_UTF8());
}

std::string toUtf8(tqr::String const& text) {
  char const* utf8 = text.getBufferUtf8();
  return utf8 ? std::string(utf8) : std::string();
}

OptionalText cellText(tqr::smart_ptr<tqr::I_Value> const& value) {
  if (!value || value->get_IsNull()) return std::nullopt;
  return toUtf8(value->get_String(-1));
}

// The DuckDB and SQLite cursors number their columns from 0 and stand
// before their first row until moved.
template <class Cursor>
ZCLI_QueryRows readEngineCursor(Cursor& cursor) {
  ZCLI_QueryRows rows;
  uint32_t const count = static_cast<uint32_t>(std::max(cursor.get_ColumnCount(), 0));
  for (uint32_t i = 0; i < count; ++i) rows.columns.push_back(toUtf8(cursor.get_ColumnName(i)));
  for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
    std::vector<OptionalText> row;
    for (uint32_t i = 0; i < count; ++i) row.push_back(cellText(cursor.get_Value(i)));
    rows.rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

ZCLI_QueryRows queryZarquineRows(tqr::zsql::I_SqlDatabase& database, std::string const& text) {
  tqr::smart_ptr<tqr::zsql::QueryResult> result =
      database.SqlQuery(fromUtf8(text), tqr::zsql::kCursor_Client, tqr::zsql::kLock_ReadOnly,
                        tqr::zsql::kDirection_ForwardOnly, {});
  ZCLI_QueryRows rows;
  if (!result || !result->hasType(tqr::zsql::kQueryResult_Cursor)) return rows;
  tqr::smart_ptr<tqr::zsql::I_Cursor> cursor = result->get_AsCursor();
  if (!cursor) return rows;
  uint16_t const count = cursor->get_FieldCount();
  for (uint16_t i = 1; i <= count; ++i) {
    tqr::smart_ptr<tqr::I_Field> field = cursor->get_Field(i);
    rows.columns.push_back(field ? toUtf8(field->get_Name()) : std::string());
  }
  if (!cursor->FirstRecord_ODBC()) return rows;
  do {
    std::vector<OptionalText> row;
    for (uint16_t i = 1; i <= count; ++i) {
      tqr::smart_ptr<tqr::I_Field> field = cursor->get_Field(i);
      row.push_back(field ? cellText(field->get_Value()) : std::nullopt);
    }
    rows.rows.push_back(std::move(row));
  } while (cursor->NextRecord_ODBC());
  return rows;
}

ZCLI_QueryRows querySqliteRows(tqr::zsql::I_SqliteDatabase& database, std::string const& text) {
  tqr::smart_ptr<tqr::zsql::I_SqliteStatement> statement = database.CreateStatement(fromUtf8(text));
  statement->Prepare();
  tqr::smart_ptr<tqr::zsql::SqliteQueryResult> result = statement->SqlQuery(1);
  if (!result || !result->hasType(tqr::zsql::kSqliteResult_Cursor)) return {};
  tqr::smart_ptr<tqr::zsql::I_SqliteCursor> cursor = result->get_Cursor();
  if (!cursor) return {};
  return readEngineCursor(*cursor);
}

OptionalText rowValue(ZCLI_QueryRows const& rows, size_t row, std::string_view column) {
  if (row >= rows.rows.size()) return std::nullopt;
  for (size_t i = 0; i < rows.columns.size(); ++i) {
    if (rows.columns[i] != column) continue;
    std::vector<OptionalText> const& cells = rows.rows[row];
    return i < cells.size() ? cells[i] : std::nullopt;
  }
  return std::nullopt;
}

std::string rowText(ZCLI_QueryRows const& rows, size_t row, std::string_view column) {
  return rowValue(rows, row, column).value_or(std::string());
}

bool isTrueText(OptionalText const& text) {
  return text && (*text == "1" || *text == "true" || *text == "TRUE");
}

std::string quoteSqlText(std::string_view text, char quote) {
  std::string quoted(1, quote);
  for (char c : text) {
    quoted += c;
    if (c == quote) quoted += c;
  }
  quoted += quote;
  return quoted;
}

std::string quoteZarquineName(std::string_view name) {
  char const quote = name.find('"') == std::string_view::npos ? '"' : '`';
  if (quote == '`' && name.find('`') != std::string_view::npos)
    throw std::runtime_error("the name '" + std::string(name) +
                             "' holds both quote characters and cannot be read");
  return std::string(1, quote) + std::string(name) + quote;
}

std::vector<std::string> splitNameList(OptionalText const& text) {
  std::vector<std::string> names;
  if (!text || text->empty()) return names;
  std::string const& bytes = *text;
  bool quoted = false;
  std::string name;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char const c = bytes[i];
    if (c == '"') {
      if (!quoted) {
        quoted = true;
      } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
        name += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == ',' && !quoted) {
      if (!name.empty()) names.push_back(name);
      name.clear();
      while (i + 1 < bytes.size() && bytes[i + 1] == ' ') ++i;
    } else {
      name += c;
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

}  // namespace ZCLI
