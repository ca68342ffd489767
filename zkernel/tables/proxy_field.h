// A column of a table that shows another table's records: it has the base
// column's name and type and reads the base column's value of the record id
// its table's record buffer holds (it shares the base column's storage).
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

// Record ids and object pointers become ULong columns, object ids LLong.
smart_ptr<I_Field> CreateProxyField(I_Field* baseColumn, I_Table* table);

}  // namespace tqr
