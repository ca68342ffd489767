// The procedures registered for the whole process rather than stored in a
// database: the kernel's own ("fts_search") and those of extensions. CALL
// finds them when the database has no procedure of the name.
#pragma once

#include <vector>

#include "zkernel/catalog/objects/stored_procedure.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"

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

// Runs the body of a procedure an extension registered: its callback with
// the call's database and the arguments' values; the cursor it gives, or
// null. Installed by the kernel start, which keeps the extension interface;
// the callback's error is xStoredProcedureError ERR_EXT_SP_ERROR.
using ExtensionProcedureCaller = smart_ptr<I_Cursor> (*)(StoredProcedure_Extension& procedure,
                                                         I_Database* database,
                                                         std::vector<smart_ptr<I_Value>> const& arguments);
// Answers the caller it replaces.
ExtensionProcedureCaller SetExtensionProcedureCaller(ExtensionProcedureCaller caller);

// A NULL text value: an argument or bind of no type of its own.
smart_ptr<I_Value> MakeNullArgumentValue();

// CALL of an extension's procedure: inside the server only where the
// connection may run Python (else xFeatureError "Extension SP/UDF"); the
// argument count as CheckArgumentCount; the cursor it gives becomes the
// environment's result, none when it gives none.
void RunExtensionProcedure(SqlEnvironment& environment, I_StoredProcedure& procedure,
                           ArrayOfENodes const* arguments);

}  // namespace tqr::zsql
