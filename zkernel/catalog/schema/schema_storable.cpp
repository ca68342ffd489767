#include "zkernel/catalog/schema/schema_storable.h"

#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/schema/schema_storage.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {

I_SchemaStorable_Impl::I_SchemaStorable_Impl(I_SchemaStorable_Impl* parent)
    : mParent(parent), mStoredStructure(parent ? parent->mStoredStructure : uint8_t{1}) {}

I_SchemaStorable_Impl::I_SchemaStorable_Impl(smart_ptr<I_PropertyContainer> properties, uint32_t code)
    : mProperties(std::move(properties)), mCode(code) {}

smart_ptr<I_Schema> I_SchemaStorable_Impl::get_SchemaContainer() const {
  for (I_SchemaStorable_Impl const* object = this; object; object = object->mParent)
    if (object->mSchema) return object->mSchema;
  return {};
}

bool I_SchemaStorable_Impl::get_IsSchemaWriteSuspended() const {
  for (I_SchemaStorable_Impl const* object = this; object; object = object->mParent)
    if (object->mSuspended) return true;
  return false;
}

bool I_SchemaStorable_Impl::get_IsStored() const {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  return schema && schema->get_IsActive() && !get_IsSchemaWriteSuspended();
}

smart_ptr<I_PropertyContainer> I_SchemaStorable_Impl::get_SchemaProperties() const {
  if (!mProperties) mProperties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
  return mProperties;
}

int32_t I_SchemaStorable_Impl::ReadSchemaInt(uint32_t code, bool* found) const {
  if (found) *found = false;
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  return schema ? schema->ReadInt(*this, code, found) : 0;
}

String I_SchemaStorable_Impl::ReadSchemaString(uint32_t code) const {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  return schema ? schema->ReadString(*this, code) : String();
}

void I_SchemaStorable_Impl::WriteSchemaInt(uint32_t code, int64_t value) {
  if (smart_ptr<I_Schema> schema = get_SchemaContainer()) schema->WriteInt(*this, code, value);
}

void I_SchemaStorable_Impl::WriteSchemaString(uint32_t code, String const& text) {
  if (smart_ptr<I_Schema> schema = get_SchemaContainer()) schema->WriteString(*this, code, text);
}

void I_SchemaStorable_Impl::CountSchemaChange() {
  if (smart_ptr<I_Schema> schema = get_SchemaContainer()) schema->IncrementChangeCounter();
}

void I_SchemaStorable_Impl::ThrowIfSchemaReadOnly() const {
  if (!get_IsStored() || !get_IsPersistent()) return;
  if (get_SchemaContainer()->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

void I_SchemaStorable_Impl::SaveToSchema(int32_t, int32_t) {
  if (!get_IsStored()) return;
  StoreDefinition();
  SaveStoredProperties();
}

void I_SchemaStorable_Impl::LoadFromSchema() {
  if (!get_SchemaContainer()) return;
  StSchemaWriteSuspender loading(*this);
  LoadDefinition();
  LoadStoredProperties();
}

void I_SchemaStorable_Impl::LoadStoredProperties() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || mSchemaId <= 0) return;
  std::optional<std::vector<smart_ptr<I_Property>>> stored = schema->ReadStoredProperties(*this);
  if (!stored) return;
  smart_ptr<I_PropertyContainer> container = get_SchemaProperties();
  container->Clear();
  // An object's own locale settings are kept in records beside its user's
  // properties and are read from there by the object itself: taken in here
  // they would be counted, listed and written back as the user's.
  bool const localizable = dynamic_cast<Localizable_Imp const*>(this) != nullptr;
  for (smart_ptr<I_Property> const& property : *stored)
    if (!localizable || !Localizable_Imp::IsSettingProperty(property->get_Name())) container->Add(property);
}

void I_SchemaStorable_Impl::SaveStoredProperties() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || !mProperties || !get_IsStored() || !get_IsPersistent()) return;
  for (uint32_t position = 1; position <= mProperties->get_Count(); ++position) {
    smart_ptr<I_Property> property = mProperties->get_Property(position);
    if (!property) continue;
    String const& name = property->get_Name();
    switch (property->get_Type()) {
      case kPropBoolean:
        schema->WriteInt(*this, name, property->get_Boolean() ? 1 : 0);
        break;
      case kPropLong:
        schema->WriteInt(*this, name, property->get_Long());
        break;
      case kPropString:
        if (static_cast<size_t>(property->get_String().length()) > StoredProperty::kMaxShortValue)
          schema->WriteLongText(*this, name, property->get_String());
        else
          schema->WriteString(*this, name, &property->get_String());
        break;
      default:
        // Objects and collections have no text form: they are not kept.
        break;
    }
  }
}

bool I_SchemaStorable_Impl::get_IsStoredWithReadOnlyDatabase() const {
  return mStorage && mStorage->get_IsReadOnly();
}

}  // namespace tqr
