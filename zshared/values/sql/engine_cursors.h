// The cursors of SQLite results (interface id 1909, from the SQLite engine
// extension) and of DuckDB results (interface id 408, from the DuckDB
// plug-in). Columns count from 0. A cursor stands before its first row when
// made: NextRecord then moves to the first row, as FirstRecord does at any
// time; both answer false when there is no such row.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

class I_SqliteCursor : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1909;

  virtual int32_t get_ColumnCount() const = 0;
  virtual String get_ColumnName(uint32_t column) const = 0;
  // The type the column's table declares; empty for an expression.
  virtual String get_ColumnType(uint32_t column) const = 0;
  virtual bool FirstRecord() = 0;
  virtual bool NextRecord() = 0;
  // The current record's value of the column; may be null.
  virtual smart_ptr<I_Value> get_Value(uint32_t column) = 0;
};

class I_DuckDBCursor : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 408;

  virtual int32_t get_ColumnCount() const = 0;
  // The empty string for a column at or beyond the count.
  virtual const String& get_ColumnName(uint32_t column) const = 0;
  virtual String get_ColumnType(uint32_t column) const = 0;
  virtual bool FirstRecord() = 0;
  virtual bool NextRecord() = 0;
  virtual smart_ptr<I_Value> get_Value(uint32_t column) = 0;
};

}  // namespace tqr::zsql
