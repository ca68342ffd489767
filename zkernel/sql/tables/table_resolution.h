// Binding a table name written in a statement to the table or the view of
// that name, for every statement node that reads or changes tables (FROM
// items, INSERT and the data changes after it). A name found is recorded in
// the environment's list of used objects, once; a name that matches nothing
// raises nothing here (with warnings on it is logged): the caller decides
// what a missing table means.
#pragma once

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class SqlEnvironment;

// Looks `name` up in `database` as a table and as a view, with warnings off;
// a name that is both fails with xDBError ERR_DATABASE_AMBIGUOUS_IDENTIFIER.
void FindTableAndView(I_DatabaseEx& database, String const& name, smart_ptr<I_Table>& table,
                      smart_ptr<I_View>& view);

// At most one of `table` and `view` is set. A database qualifier names the
// statement's own database or another open one, by its name without the
// file extension and without regard to case; none of that name fails with
// xDBError ERR_DB_NOT_FOUND, and a qualified view with xFeatureError. The
// caller opens a view (its query is compiled on first use).
void ResolveTableOrView(String const& qualifier, SqlEnvironment& environment, String const& name,
                        smart_ptr<I_Table>& table, smart_ptr<I_View>& view);

}  // namespace tqr::zsql
