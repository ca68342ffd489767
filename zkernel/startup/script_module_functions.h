// The six functions by which scripts add SQL functions, aggregates and
// procedures, and the six result-type constants that go with them, added to
// the script module "zarquine" once per process by the kernel start.
//
//   create_function(name, func)            for every database
//   create_database_function(db, name, func)
//   create_function_aggregate(name, funcDesc, argsDesc, minArgsCount,
//       maxArgsCount, xInit, xStep, xFinish, resultType = None)
//   create_database_function_aggregate(db, <the same>)
//   create_database_procedure(db, name, func)
//   create_procedure(name, func)           for every database
//
// Each gives None or an Error. An empty name is refused ("Function name is
// empty.", "Procedure name is empty."). The SQL objects whose bodies are
// script callables, and the script face of a database, are not part of the
// kernel yet: past the name check every function gives the error of
// ERR_FEATURE_NOT_SUPPORTED and registers nothing.
#pragma once

namespace tqr::zsql {

// Gets (or makes) the module "zarquine" and adds the functions and constants;
// a function the module refuses is left out.
void AddScriptModuleFunctions();

}  // namespace tqr::zsql
