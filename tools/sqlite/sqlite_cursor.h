// The cursor of an SQLite result: every row is read when the statement runs,
// so walking the cursor again reads the same rows and never reruns the
// statement. NULL cells are null values.
#pragma once

#include <vector>

#include "tools/sqlite/sqlite_api.h"
#include "zshared/values/sql/engine_cursors.h"

namespace tqr::zsql {

class SqliteCursor_Imp : public UnknownImpl<I_SqliteCursor> {
 public:
  using Row = std::vector<smart_ptr<I_Value>>;

  // Reads the column names and declared types of the statement.
  explicit SqliteCursor_Imp(sqlite3_stmt* statement);

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  // Reads the statement's current row.
  void AddRow(sqlite3_stmt* statement);

  int32_t get_ColumnCount() const override { return static_cast<int32_t>(mNames.size()); }
  String get_ColumnName(uint32_t column) const override;
  String get_ColumnType(uint32_t column) const override;
  bool FirstRecord() override;
  bool NextRecord() override;
  // Null before the first row, after the last and for a NULL cell.
  smart_ptr<I_Value> get_Value(uint32_t column) override;

  const std::vector<Row>& rows() const { return mRows; }

 private:
  std::vector<String> mNames;
  std::vector<String> mTypes;
  std::vector<Row> mRows;
  // The current row plus one; 0 stands before the first row.
  size_t mNext = 0;
};

}  // namespace tqr::zsql
