#include "tools/sqlite/sqlite_cursor.h"

#include <bit>
#include <cstring>

#include "zshared/values/factories/quick_values.h"
#include "zshared/values/raw/value_raw.h"

namespace tqr::zsql {
namespace {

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
  for (int column = 0; column < static_cast<int>(mNames.size()); ++column) {
    const int kind = sqlite3_column_type(statement, column);
    uint64_t word = 0;
    switch (kind) {
      case SQLITE_INTEGER:
        word = static_cast<uint64_t>(sqlite3_column_int64(statement, column));
        break;
      case SQLITE_FLOAT:
        word = std::bit_cast<uint64_t>(sqlite3_column_double(statement, column));
        break;
      case SQLITE_NULL:
        break;
      default: {
        // The pointer before the byte count, as SQLite asks.
        const void* bytes = kind == SQLITE_BLOB ? sqlite3_column_blob(statement, column)
                                                : sqlite3_column_text(statement, column);
        const uint32_t size = bytes ? static_cast<uint32_t>(sqlite3_column_bytes(statement, column)) : 0;
        word = mBytes.size();
        mBytes.append(reinterpret_cast<const char*>(&size), sizeof size);
        mBytes.append(static_cast<const char*>(bytes), size);
        break;
      }
    }
    mClasses.push_back(static_cast<uint8_t>(kind));
    mWords.push_back(word);
  }
}

smart_ptr<I_Value> SqliteCursor_Imp::CellValue(size_t row, uint32_t column) const {
  const size_t cell = row * mNames.size() + column;
  const uint64_t word = mWords[cell];
  switch (mClasses[cell]) {
    case SQLITE_INTEGER:
      return smart_ptr<I_Value>(toValue_llong(static_cast<int64_t>(word)));
    case SQLITE_FLOAT:
      return smart_ptr<I_Value>(toValue_double(std::bit_cast<double>(word)));
    case SQLITE_NULL:
      return nullptr;
    default:
      break;
  }
  uint32_t size = 0;
  std::memcpy(&size, mBytes.data() + word, sizeof size);
  const char* bytes = mBytes.data() + word + sizeof size;
  if (mClasses[cell] != SQLITE_BLOB) return smart_ptr<I_Value>(toValue_string(StringOfUtf8(bytes, size)));
  if (size == 0) return smart_ptr<I_Value>(new Value_varbinary(nullptr, nullptr));
  const auto* first = reinterpret_cast<const uint8_t*>(bytes);
  return smart_ptr<I_Value>(new Value_varbinary(first, first + size));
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
  const size_t rows = get_RowCount();
  if (mNext > rows) return false;
  ++mNext;
  return mNext <= rows;
}

smart_ptr<I_Value> SqliteCursor_Imp::get_Value(uint32_t column) {
  if (mNext == 0 || mNext > get_RowCount() || column >= mNames.size()) return nullptr;
  return CellValue(mNext - 1, column);
}

}  // namespace tqr::zsql
