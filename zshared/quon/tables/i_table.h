// The table interface, "I_Table": an iterable of rows, each row a sequence
// whose item i is the value of column i, with a column model (the count,
// names and types of the columns). Native code and the kernel read any
// table through it; every answer comes from the members of the object
// behind the handle, since no built-in kind is a table.
//
// The defaults are built on `columnCount` and on `columnName` or
// `columnNames`: a class that gives neither of those two is answered with
// the method-not-found Error rather than the two defaults asking each other
// without end. A column named by a text that names no column is an Error.
#pragma once

#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/meta_key.h"
#include "zshared/quon/tables/column.h"

namespace quon {

class I_Table : public I_Iterable_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Table, I_Iterable_Generic())
  template <class R>
  using result = Union<R, Computed<R>, Error>;

  // The properties: never an Error; an empty list of columns or of names
  // and 0 when the object's member fails or gives something else.
  I_Sequence<Column> columns() const;
  I_Sequence<String> columnNames() const;
  int columnCount() const;
  // The member's answer: none for a failure or a value that is neither an
  // Integer nor none.
  Union<Integer, None> columnIndex(String const& name) const;
  result<String> columnName(int column) const;
  result<Type> columnType(int column) const;
  result<Type> columnType(String const& name) const;
  result<I_Iterable_Generic> columnValues(int column) const;
  result<I_Iterable_Generic> columnValues(String const& name) const;
  result<I_Table> filtered(I_Callable<Boolean> const& filter) const;
  result<I_Table> selectColumns(I_Iterable_Generic const& columns) const;

  // The member keys.
  static meta_property_untyped const& columns_key();
  static meta_property_untyped const& columnNames_key();
  static meta_property_untyped const& columnCount_key();
  static meta_method_untyped const& columnIndex_key();
  static meta_method_untyped const& columnName_key();
  static meta_method_untyped const& columnType_key();
  static meta_method_untyped const& columnValues_key();
  static meta_method_untyped const& filtered_key();
  static meta_method_untyped const& selectColumns_key();

  // Instances of classes derived from the interface (computed values
  // evaluated, weak references resolved, prototypes looked through).
  static Union<I_Table, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

}  // namespace quon
