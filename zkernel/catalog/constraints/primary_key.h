// Questions about a table's primary key, as client code and the catalogue
// statements ask them.
#pragma once

#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Field;
class I_Table;

// True when the field's table has a primary key of exactly this one field.
// Takes the global engine lock.
bool IsPrimaryKey(I_Field const& field);

// The names of the primary key's fields in key order, separated by one
// space; empty without a primary key.
String GetPrimaryKeyFieldNames(I_Table const& table);

// The name of the table's primary-key constraint; empty without one.
String GetPrimaryKeyName(I_Table const& table);

}  // namespace tqr
