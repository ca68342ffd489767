// What the link statements look up in the statement's database: the
// database's kernel face, and tables and links by name without a warning
// for a name that is free.
#pragma once

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr::zsql {

// xInternalError for an environment without a database.
I_DatabaseEx& LinkDatabase(SqlEnvironment& environment);
smart_ptr<I_Table> FindTableQuietly(I_DatabaseEx& database, String const& name);
smart_ptr<I_Link> FindLinkQuietly(I_DatabaseEx& database, String const& name);

}  // namespace tqr::zsql
