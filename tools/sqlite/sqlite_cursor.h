// The cursor of an SQLite result: every row is read when the statement runs,
// so walking the cursor again reads the same rows and never reruns the
// statement. NULL cells are null values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sqlite/sqlite_api.h"
#include "zshared/values/sql/engine_cursors.h"

namespace tqr::zsql {

class SqliteCursor_Imp : public UnknownImpl<I_SqliteCursor> {
 public:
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

  size_t get_RowCount() const { return mNames.empty() ? 0 : mClasses.size() / mNames.size(); }
  // A new value of the cell; null for a NULL cell.
  smart_ptr<I_Value> CellValue(size_t row, uint32_t column) const;

 private:
  std::vector<String> mNames;
  std::vector<String> mTypes;
  // The cells row by row, each as SQLite stored it, so that a long result
  // costs its data and a few bytes a cell rather than a value object a cell:
  // the storage class (SQLITE_INTEGER ... SQLITE_NULL) in mClasses, and in
  // mWords an integer's or a real's 64 bits, or for a text (UTF-8) or a
  // blob the offset in mBytes of its byte count (4 bytes, native order)
  // followed by its bytes.
  std::vector<uint8_t> mClasses;
  std::vector<uint64_t> mWords;
  std::string mBytes;
  // The current row plus one; 0 stands before the first row.
  size_t mNext = 0;
};

}  // namespace tqr::zsql
