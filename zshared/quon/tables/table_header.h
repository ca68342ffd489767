// Table headers: what a generator yields first to declare the columns of the
// rows that follow it. The class "TableHeader" of the module "quon" is built
// on first use.
#pragma once

#include "zshared/quon/core/handles.h"

namespace quon {

class TableHeader : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(TableHeader)

  static Union<TableHeader, None> cast(Any const& value);
  static Class_Generic const& getClass();
};

}  // namespace quon
