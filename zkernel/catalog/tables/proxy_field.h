// A column of a table that shows another table's records: a field of the
// base column's own kind, with its name and type, that shares the base
// column's storage and reads its value of the record id its table's record
// buffer holds.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

// Record ids and object pointers become ULong columns, object ids LLong.
smart_ptr<I_Field> CreateProxyField(I_Field* baseColumn, I_Table* table);

}  // namespace tqr
