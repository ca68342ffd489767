#include "zkernel/sql/properties/kept_properties.h"

#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr::zsql {

I_SchemaStorable_Impl* StorableFaceOf(I_Unknown* object) {
  if (!object) return nullptr;
  // A foreign key is stored as its link, and keeps its properties there:
  // it has no schema record of its own to carry them over a reopen.
  if (auto* constraint = static_cast<I_Constraint*>(object->QueryInterface(I_Constraint::kInterfaceId));
      constraint && constraint->get_Kind() == kConstraint_ForeignKey)
    if (smart_ptr<I_Link> const link = constraint->get_Link()) object = link.get();
  auto* face = static_cast<I_SchemaStorable*>(object->QueryInterface(kIID_I_SchemaStorable));
  return dynamic_cast<I_SchemaStorable_Impl*>(face);
}

void WriteStoredProperty(I_SchemaStorable_Impl& storable, String const& name,
                         std::optional<String> const& value) {
  smart_ptr<I_PropertyContainer> container = storable.get_SchemaProperties();
  smart_ptr<I_Property> property = container->get_Property(name);
  bool const persisted = storable.get_IsStored() && storable.get_IsPersistent();
  smart_ptr<I_Schema> const schema = storable.get_SchemaContainer();
  if (!value) {
    if (!property) return;
    String const storedName = property->get_Name();
    container->Remove(property);
    if (persisted) schema->DeleteStoredProperty(storable, storedName);
    return;
  }
  if (property && property->get_Type() != kPropString) {
    container->Remove(property);
    property = nullptr;
  }
  if (!property) {
    property = smart_ptr<I_Property>(new StoredProperty(name));
    container->Add(property);
  }
  property->put_String(*value);
  if (!persisted || !schema) return;
  if (static_cast<size_t>(value->length()) > StoredProperty::kMaxShortValue)
    schema->WriteLongText(storable, property->get_Name(), *value);
  else
    schema->WriteString(storable, property->get_Name(), &*value);
}

KeptProperties KeepUserProperties(I_Unknown* object) {
  KeptProperties kept;
  I_SchemaStorable_Impl* storable = StorableFaceOf(object);
  smart_ptr<I_PropertyContainer> container = storable ? storable->get_SchemaProperties() : nullptr;
  for (uint32_t i = 1; container && i <= container->get_Count(); ++i)
    if (smart_ptr<I_Property> property = container->get_Property(i))
      if (dynamic_cast<StoredProperty*>(property.get()))
        kept.push_back({property->get_Name(), property->get_String()});
  return kept;
}

void GiveUserProperties(I_Unknown* object, KeptProperties const& kept) {
  I_SchemaStorable_Impl* storable = kept.empty() ? nullptr : StorableFaceOf(object);
  if (!storable) return;
  for (KeptProperty const& property : kept) WriteStoredProperty(*storable, property.name, property.value);
}

}  // namespace tqr::zsql
