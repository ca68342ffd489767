#include "zkernel/catalog/objects/stored_index_styles.h"

#include <set>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {}  // namespace

uint64_t LoadStoredIndexStyles(I_DatabaseEx& database, I_Schema& schema, uint64_t next,
                               std::function<IndexStyle*(String const& name)> const& existing,
                               std::function<void(smart_ptr<IndexStyle>)> const& add) {
  SchemaIdCounter ids;
  if (next > 0) ids.Reserve(next - 1);
  auto* onTables = dynamic_cast<SysTablesSchema*>(&schema);
  if (!onTables) return ids.get_Next();
  Schema_OnSysTables& store = onTables->get_Store();
  std::set<String> names;
  LoadChildrenOfKind(
      store, kDatabaseItem, ESchemaKind::kIndexStyle,
      [&](uint32_t child) {
        String const name = store.GetString(child, IndexStyle::kNameRow);
        // Styles are found by name: a second item of one name would never be reached.
        if (!names.insert(name).second) throw xIndexStyleError(ERR_INDEXPREFS_NAME_NOT_UNIQUE, name.c_str());
        // ID 0 marks a temporary style: a stored one without a real ID is damaged.
        if (store.GetLong(child, IndexStyle::kIdRow) <= 0)
          throw xIndexStyleError(ERR_INDEXPREFS_ERROR, name.c_str());
        if (IndexStyle* known = existing(name)) {
          known->put_SchemaID(static_cast<int32_t>(child));
          known->LoadFromSchema();
          return;
        }
        smart_ptr<IndexStyle> style(new IndexStyle(database, name, false, 0));
        style->put_SchemaID(static_cast<int32_t>(child));
        style->LoadFromSchema();
        add(style);
      },
      &ids, WarnSkippedItem);
  return ids.get_Next();
}

}  // namespace tqr
