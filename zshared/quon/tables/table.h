// The default table, "Table": a list of rows (each row a sequence whose item
// i is the value of column i) with a column model kept in four fields, the
// columns, their count, their names and their types. Rows are kept in the
// field `_items`, as every instance of a list class keeps its items. The
// kernel turns script results into tables through it: a map becomes a row
// by `addRow`, which adds a column for each key that names none; a row
// given as a sequence is appended as it is.
//
// The column model and the rows are not tied: a row made before a later
// column was added stays shorter, and no row value is checked against its
// column's type. A table is filled by one thread at a time.
#pragma once

#include "zshared/quon/collections/i_map.h"
#include "zshared/quon/tables/i_table.h"

namespace quon {

class Table : public I_Table {
 public:
  QUON_DERIVED_HANDLE(Table, I_Table())
  // A new table without columns or rows (the class called without
  // arguments).
  static Table make();

  // Through the table's own member "addColumn"; its outcome, an Error
  // included, is dropped.
  void addColumn(Column const& column) const;
  // Appends one row holding the map's values by column name; a key that
  // names no column gets a new column (of type Any) at the end. Failures of
  // the inner steps are dropped.
  void addRow(I_Map_Generic const& row) const;

  // The rows: their number, one of them (the Error of `at` outside), and a
  // new last row, which must be a sequence.
  unsigned length() const;
  Union<Any, Computed<Any>, Error> at(int index) const;
  Union<None, Computed<None>, Error> append(Any const& row) const;

  static Union<Table, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

}  // namespace quon
