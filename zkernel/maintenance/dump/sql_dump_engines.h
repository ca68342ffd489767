// Puts the SQL dump writer and loader in the database engines
// (database_engines.h), so that the SQL database and the table dumps below
// this wing reach them; the kernel start calls it once.
#pragma once

namespace tqr::zsql {

void InstallSqlDumpEngines();

}  // namespace tqr::zsql
