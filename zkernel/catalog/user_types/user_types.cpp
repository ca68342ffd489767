#include "zkernel/catalog/user_types/user_types.h"

#include <set>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/user_types/type_enum.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {}  // namespace

smart_ptr<I_Type> MakeUserType(I_DatabaseEx& database, int32_t id, uint32_t category, String const& name) {
  if (category != vcEnumeratedType) return nullptr;
  return smart_ptr<I_Type>(static_cast<Type_Imp*>(new Type_Enum(&database, id, name)));
}

uint64_t LoadStoredTypes(I_DatabaseEx& database, I_Schema& schema, uint64_t next,
                         std::function<void(smart_ptr<I_Type>)> const& add) {
  SchemaIdCounter ids;
  if (next > 0) ids.Reserve(next - 1);
  auto* onTables = dynamic_cast<SysTablesSchema*>(&schema);
  if (!onTables) return ids.get_Next();
  Schema_OnSysTables& store = onTables->get_Store();
  std::set<int32_t> seenIds;
  std::set<String> seenNames;
  std::vector<smart_ptr<Type_Imp_Storable>> loaded;
  LoadChildrenOfKind(
      store, kDatabaseItem, ESchemaKind::kType,
      [&](uint32_t child) {
        String const name = store.GetString(child, Type_Imp_Storable::kNameRow);
        int32_t const id = store.GetLong(child, Type_Imp_Storable::kIdRow);
        if (!IsValidSchemaName(name)) throw xTypeError(ERR_TYPE_BAD_NAME, name.c_str());
        // Two items of one ID or one name would hide each other: the later one is damaged.
        if (id <= 0 || !seenIds.insert(id).second || !seenNames.insert(name).second)
          throw xTypeError(ERR_TYPE_ERROR, name.c_str());
        uint32_t const category =
            static_cast<uint32_t>(store.GetLong(child, Type_Imp_Storable::kCategoryRow));
        smart_ptr<I_Type> type = MakeUserType(database, id, category, name);
        auto* storable = dynamic_cast<Type_Imp_Storable*>(type.get());
        if (!storable) throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY, name.c_str());
        storable->put_SchemaID(static_cast<int32_t>(child));
        storable->LoadFromSchema();
        loaded.emplace_back(storable);
        add(type);
      },
      &ids, WarnSkippedItem);
  for (smart_ptr<Type_Imp_Storable> const& type : loaded) {
    try {
      type->ResolveBaseType();
    } catch (xException const& error) {
      // The type stays usable without its base.
      String message(u"Exception caught during read of system tables.\n");
      message << error.get_ErrorString();
      WarnSkippedItem(message);
    }
  }
  return ids.get_Next();
}

}  // namespace tqr
