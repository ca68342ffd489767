#include "tools/sqlite/sqlite_engine.h"

#include "tools/sqlite/sqlite_cursor.h"
#include "tools/sqlite/sqlite_database.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"

namespace tqr::zsql {

const INTERFACE_ITEM* SqliteExtension_Imp::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{1, 0}, {0, 0}};
  return kTable;
}

char const* SqliteExtension_Imp::get_LibraryVersion() {
  return sqlite3_libversion();
}

smart_ptr<I_SqliteDatabase> SqliteExtension_Imp::CreateDatabase(smart_ptr<I_Location> location,
                                                                int32_t busySeconds, int32_t cacheMebibytes) {
  return smart_ptr<I_SqliteDatabase>(
      new SqliteDatabase_Imp(std::move(location), busySeconds, cacheMebibytes));
}

int32_t SqliteExtension_Imp::get_CurrentStatus(int32_t counter) {
  int current = 0;
  int highest = 0;
  sqlite3_status(counter, &current, &highest, 0);
  return current;
}

int32_t SqliteExtension_Imp::get_HighestStatus(int32_t counter) {
  int current = 0;
  int highest = 0;
  sqlite3_status(counter, &current, &highest, 0);
  return highest;
}

bool SqliteExtension_Imp::IsMemoryPath(String const& path) {
  return Utf8Of(path) == ":memory:";
}

smart_ptr<I_Unknown> SqliteExtension_Imp::get_CursorRecords(smart_ptr<I_Unknown> cursor) {
  auto* own = dynamic_cast<SqliteCursor_Imp*>(cursor.get());
  if (!own) return nullptr;
  using Row = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
  smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Unknown>>> records(
      new ArrayOfSmartPtrs<smart_ptr<I_Unknown>>(static_cast<uint32_t>(own->get_RowCount())));
  const auto columns = static_cast<uint32_t>(own->get_ColumnCount());
  for (size_t at = 0; at < own->get_RowCount(); ++at) {
    smart_ptr<Row> row(new Row(columns));
    for (uint32_t column = 0; column < columns; ++column) row->AddItem(own->CellValue(at, column));
    records->AddItem(smart_ptr<I_Unknown>(row.get()));
  }
  return smart_ptr<I_Unknown>(records.get());
}

void InstallSqliteEngine() {
  SetSqliteExtension(smart_ptr<I_SqliteExtension>(new SqliteExtension_Imp()));
}

}  // namespace tqr::zsql
