#include "tools/sqlite/sqlite_cursor.h"

#include "zshared/values/factories/quick_values.h"
#include "zshared/values/raw/value_raw.h"

namespace tqr::zsql {
namespace {

smart_ptr<I_Value> CellValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return smart_ptr<I_Value>(toValue_llong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
      return smart_ptr<I_Value>(toValue_double(sqlite3_column_double(statement, column)));
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      if (!bytes) return smart_ptr<I_Value>(new Value_varbinary(nullptr, nullptr));
      return smart_ptr<I_Value>(new Value_varbinary(bytes, bytes + size));
    }
    case SQLITE_NULL:
      return nullptr;
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      return smart_ptr<I_Value>(toValue_string(StringOfUtf8(text, static_cast<size_t>(size))));
    }
  }
}

String TextOrEmpty(const char* text) {
  return text ? StringOfUtf8(text, std::char_traits<char>::length(text)) : String();
}

}  // namespace

SqliteCursor_Imp::SqliteCursor_Imp(sqlite3_stmt* statement) {
  const int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    mNames.push_back(TextOrEmpty(sqlite3_column_name(statement, i)));
    mTypes.push_back(TextOrEmpty(sqlite3_column_decltype(statement, i)));
  }
}

const INTERFACE_ITEM* SqliteCursor_Imp::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{I_SqliteCursor::kInterfaceId, 0}, {0, 0}};
  return kTable;
}

void SqliteCursor_Imp::AddRow(sqlite3_stmt* statement) {
  Row row;
  row.reserve(mNames.size());
  for (size_t i = 0; i < mNames.size(); ++i) row.push_back(CellValue(statement, static_cast<int>(i)));
  mRows.push_back(std::move(row));
}

String SqliteCursor_Imp::get_ColumnName(uint32_t column) const {
  return column < mNames.size() ? mNames[column] : String();
}

String SqliteCursor_Imp::get_ColumnType(uint32_t column) const {
  return column < mTypes.size() ? mTypes[column] : String();
}

bool SqliteCursor_Imp::FirstRecord() {
  mNext = 0;
  return NextRecord();
}

bool SqliteCursor_Imp::NextRecord() {
  if (mNext > mRows.size()) return false;
  ++mNext;
  return mNext <= mRows.size();
}

smart_ptr<I_Value> SqliteCursor_Imp::get_Value(uint32_t column) {
  if (mNext == 0 || mNext > mRows.size()) return nullptr;
  const Row& row = mRows[mNext - 1];
  return column < row.size() ? row[column] : nullptr;
}

}  // namespace tqr::zsql
