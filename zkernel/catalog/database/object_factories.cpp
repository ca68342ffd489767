#include "zkernel/catalog/database/object_factories.h"

#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/objects/index_style.h"
#include "zkernel/catalog/user_types/type_factory.h"
#include "zkernel/catalog/user_types/user_types.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"

namespace tqr {

smart_ptr<I_Database> CreateDatabase(EStorageType storage, bool privateCaches) {
  StGlobalEngineLock lock;
  if (storage == kStorage_Default) storage = kStorage_Disk;
  // A constructor that throws leaves nothing behind; the counted pointer
  // releases the database should anything after it fail.
  smart_ptr<Database> database(new Database(storage, privateCaches));
  return smart_ptr<I_Database>(database.get());
}

smart_ptr<I_Method> CreateMethod(smart_ptr<I_Table> table, smart_ptr<const I_Property> property) {
  auto const* method = dynamic_cast<Prop_Method const*>(property.get());
  if (!method || method->get_Language() != kMethod_SQL) return nullptr;
  return CreateFieldMethod(table.get(), method->get_String());
}

void InstallDatabaseEngines() {
  GetDatabaseEngines().mMakeType = [](I_DatabaseEx& database, int32_t id, uint32_t category,
                                      String const& name) -> smart_ptr<I_Type> {
    // Of the categories a user may name only enumerations are made; the
    // others have no type object and the built-in factory refuses them.
    if (!name.isEmpty() && category == vcEnumeratedType) return MakeUserType(database, id, category, name);
    return MakeType(&database, id, category);
  };
  GetDatabaseEngines().mMakeIndexStyle = [](I_DatabaseEx& database, String const& name, bool temporary,
                                            int32_t id) -> smart_ptr<I_IndexStyle> {
    return smart_ptr<I_IndexStyle>(new IndexStyle(database, name, temporary, id));
  };
}

}  // namespace tqr
