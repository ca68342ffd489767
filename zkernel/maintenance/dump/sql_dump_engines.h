// Puts the SQL dump writer and loader in the database engines
// (database_engines.h), so that the SQL database and the table dumps below
// this wing reach them; the kernel start calls it once. Also the factory of
// a fresh SQL database object that a copy is loaded or cloned into.
#pragma once

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"

namespace tqr::zsql {

void InstallSqlDumpEngines();

// A new SQL database object with no files yet and no location: the caller
// places it and creates it, which makes its schema on system tables.
smart_ptr<I_Database> CreateDetachedSqlDatabase(EStorageType storage, bool flag);

}  // namespace tqr::zsql
