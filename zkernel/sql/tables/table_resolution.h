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
// a name that is both fails with xDBError ERR_DATABASE_AMBIGUOUS_IDENTIFIER,
// and a database that is not open with xOSFileError ERR_OS_FILE_NOT_OPEN
// naming its file.
void FindTableAndView(I_DatabaseEx& database, String const& name, smart_ptr<I_Table>& table,
                      smart_ptr<I_View>& view);

// Makes the environment hold the database that an upper-cased qualifier
// names, before a qualified name is resolved: the statement's own database
// needs nothing, another one is taken from the register of open databases
// (by its name without the file extension, without regard to case) and kept
// in the environment's map of other databases. A name the register does not
// know fails with xDBError ERR_DB_NOT_FOUND. Where the environment allows no
// qualified names nothing is taken: resolving the name refuses it.
void AddQualifiedDatabase(SqlEnvironment& environment, String const& qualifier);

// At most one of `table` and `view` is set. A database qualifier names the
// statement's own database or one that AddQualifiedDatabase put into the
// environment's map; any other fails with xDBError ERR_DB_NOT_FOUND. A
// qualified name where the environment allows none fails with xFeatureError,
// and so does a qualified view. The caller opens a view (its query is
// compiled on first use).
void ResolveTableOrView(String const& qualifier, SqlEnvironment& environment, String const& name,
                        smart_ptr<I_Table>& table, smart_ptr<I_View>& view);

}  // namespace tqr::zsql
