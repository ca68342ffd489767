// The procedures registered for the whole process rather than stored in a
// database: the kernel's own ("fts_search") and those of extensions. CALL
// finds them when the database has no procedure of the name.
#pragma once

#include "zkernel/catalog/objects/stored_procedure.h"
#include "zkernel/faces/nodes/i_enode.h"

namespace tqr::zsql {

class SqlEnvironment;

// The full-text search procedure: 2 or 3 arguments (index name, query,
// limit). It is never stored with a database.
class StoredProcedure_FtsSearch final : public StoredProcedure {
 public:
  StoredProcedure_FtsSearch();
  bool get_IsPersistent() const override { return false; }

 protected:
  void StoreDefinition() override {}
  void LoadDefinition() override {}
};

// The registry's procedure of the name: the exact key first, then any entry
// whose name matches without regard to case; null when none has an object.
smart_ptr<I_StoredProcedure> FindRegisteredProcedure(String const& name);

// Fewer arguments than the procedure takes: xCardinalitySQLError
// ERR_TOO_FEW_VALUES; more: ERR_TOO_MUCH_VALUES.
void CheckArgumentCount(I_StoredProcedure const& procedure, ArrayOfENodes const* arguments);

// Runs a built-in procedure with the call's prepared arguments; its cursor,
// when it gives one, becomes the environment's result. A built-in CALL does
// not know: xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED "unknown builtin procedure".
void RunBuiltinProcedure(SqlEnvironment& environment, I_StoredProcedure& procedure,
                         ArrayOfENodes const* arguments);

}  // namespace tqr::zsql
