// Table headers: what a generator yields first to declare the columns of the
// rows that follow it, a list of Column objects ("TableHeader" of the module
// "quon"). Its items are kept in the field `_items`, as every instance of a
// list class keeps its items.
#pragma once

#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/tables/column.h"

namespace quon {

class TableHeader : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(TableHeader)
  // A new empty header (the class called without arguments), or one holding
  // the items of `columns` when every one is a Column (else it stays empty).
  static TableHeader make();
  static TableHeader make(I_Iterable_Generic const& columns);

  unsigned length() const;
  // The column at the index; empty when there is none.
  Column at(int index) const;
  // The columns as a list; empty for an empty handle.
  List_Generic columns() const;

  static Union<TableHeader, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

}  // namespace quon
