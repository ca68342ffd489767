#include "zkernel/catalog/aggregates/stored_aggregates.h"

#include <set>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {}  // namespace

void CheckUDF_AggrName(I_DatabaseEx& database, String const& name) {
  if (!IsValidSchemaName(name)) throw xUDF_AggrError(ERR_AGGR_FUNCTION_BAD_NAME, name.c_str());
  if (!IsRoutineNameFree(&database, name))
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_NAME_NOT_UNIQUE, name.c_str());
}

uint64_t LoadStoredUDF_Aggrs(I_DatabaseEx& database, I_Schema& schema, uint64_t next,
                             std::function<void(smart_ptr<I_UDF_Aggr>)> const& add) {
  SchemaIdCounter ids;
  if (next > 0) ids.Reserve(next - 1);
  auto* onTables = dynamic_cast<SysTablesSchema*>(&schema);
  if (!onTables) return ids.get_Next();
  Schema_OnSysTables& store = onTables->get_Store();
  std::set<String> names;
  std::set<int32_t> seenIds;
  LoadChildrenOfKind(
      store, kDatabaseItem, ESchemaKind::kUDF_Aggr,
      [&](uint32_t child) {
        String const name = store.GetString(child, UDF_Aggr::kNameRow);
        int32_t const id = store.GetLong(child, UDF_Aggr::kIdRow);
        if (!IsValidSchemaName(name)) throw xUDF_AggrError(ERR_AGGR_FUNCTION_BAD_NAME, name.c_str());
        // Two items of one name or one ID would hide each other: the later one is damaged.
        if (id <= 0 || !seenIds.insert(id).second || !names.insert(name).second)
          throw xUDF_AggrError(ERR_AGGR_FUNCTION_NAME_NOT_UNIQUE, name.c_str());
        smart_ptr<UDF_Aggr> aggregate(new UDF_Aggr(database, id, name, String(), nullptr));
        aggregate->put_SchemaID(static_cast<int32_t>(child));
        aggregate->LoadFromSchema();
        add(smart_ptr<I_UDF_Aggr>(aggregate.get()));
      },
      &ids, WarnSkippedItem);
  return ids.get_Next();
}

}  // namespace tqr
