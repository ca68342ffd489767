// Making a user-defined aggregate's name checks, and loading the stored
// aggregates of a database when it opens.
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/catalog/aggregates/udf_aggr.h"

namespace tqr {

class I_Schema;

// A name an aggregate may take: 1 to 128 characters beginning with a letter,
// a digit or "_" (else xUDF_AggrError ERR_AGGR_FUNCTION_BAD_NAME), that no
// built-in or aggregate function, stored procedure or other aggregate of
// the database has (ERR_AGGR_FUNCTION_NAME_NOT_UNIQUE).
void CheckUDF_AggrName(I_DatabaseEx& database, String const& name);

// Loads the stored aggregates below the database's item and hands each to
// `add`; each starts with a description that the item fills. An aggregate
// whose item cannot be read is skipped with a warning. Every stored ID is
// reserved: the answer is the lowest ID above them all and `next`.
uint64_t LoadStoredUDF_Aggrs(I_DatabaseEx& database, I_Schema& schema, uint64_t next,
                             std::function<void(smart_ptr<I_UDF_Aggr>)> const& add);

}  // namespace tqr
