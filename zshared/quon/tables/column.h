// A column of a table: its name and the type of the values it holds, an
// instance of the script class "Column" of the module "quon" with the fixed
// fields `_name` (slot 0) and `_type` (slot 1). The name is the I_HasName
// name of the column; the type is its property "type", read and written
// through the property machinery so that a subclass's accessors apply.
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/text/string.h"

namespace quon {

class Column : public I_HasName {
 public:
  QUON_DERIVED_HANDLE(Column, I_HasName())
  // A new column; without a type it holds values of any type. Neither the
  // name nor the type is checked.
  explicit Column(String const& name);
  Column(String const& name, Type const& type);

  // The property "type"; the type of Any when it gives no type.
  Type type() const;
  // Writes the property "type"; a refused write leaves the column as it is.
  void setType(Type const& type) const;

  // The value as a column when its class derives from "Column", else None.
  static Union<Column, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

}  // namespace quon
