// Copying a native cursor into a new permanent table of a native database,
// and copying one field's current value into another field.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/i_sql_database.h"

namespace tqr {

// BLOB, Picture, Sound and Movie (by `type`) copy the source's whole data
// unless the source is NULL; any other type puts the source's current value
// into the destination.
void Clone_Current_Value(uint32_t type, smart_ptr<I_Field> source, smart_ptr<I_Field> destination);

namespace zsql {

// A permanent table named `name` in the native database behind db, with a
// stored field for each field of the cursor (same name, type, nullability and
// options, a calculated field losing its method), and with copyRecords the
// cursor's records (identity fields keep what the new table assigns). Null
// without a cursor or a database. When a field cannot be made the table is
// dropped again; an error while records are copied leaves the table with the
// records added so far. Either error reaches the caller.
smart_ptr<I_Table> CopyCursorToNewTable(smart_ptr<I_Cursor> cursor, smart_ptr<I_SqlDatabase> db,
                                        const String& name, EStorageType storage, bool copyRecords);

}  // namespace zsql
}  // namespace tqr
