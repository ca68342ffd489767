#include "zkernel/sql/show/show_faces.h"

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_schema_storable.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/properties/i_property.h"

namespace tqr::zsql {

bool IsSchemaLink(I_LinkEx& link) {
  for (uint32_t branch = 1; branch <= link.get_BranchCount(); ++branch) {
    auto* table = dynamic_cast<I_TableEx*>(link.get_Table(branch).get());
    if (!table || !table->get_IsSystem()) return false;
  }
  return link.get_BranchCount() > 0;
}

bool IsSchemaIndex(Index_Imp& index) {
  auto* field = dynamic_cast<I_FieldEx*>(index.get_Field());
  auto* table = field ? dynamic_cast<I_TableEx*>(field->get_TablePtr()) : nullptr;
  return table && table->get_IsSystem();
}

namespace {

I_SchemaStorable_Impl* SchemaStorableOfShown(I_Unknown const* object) {
  auto* face =
      object ? static_cast<I_SchemaStorable*>(object->QueryInterface(kIID_I_SchemaStorable)) : nullptr;
  return dynamic_cast<I_SchemaStorable_Impl*>(face);
}

}  // namespace

smart_ptr<I_PropertyContainer> SchemaPropertiesOf(I_Unknown const* object) {
  I_SchemaStorable_Impl* storable = SchemaStorableOfShown(object);
  return storable ? storable->get_SchemaProperties() : nullptr;
}

std::optional<uint32_t> CustomPropertyCount(I_Unknown const* object) {
  if (!SchemaStorableOfShown(object)) return std::nullopt;
  smart_ptr<I_PropertyContainer> const properties = SchemaPropertiesOf(object);
  return properties ? properties->get_Count() : 0;
}

}  // namespace tqr::zsql
