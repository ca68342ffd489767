#include "zkernel/catalog/fields/fld_approximate.h"

#include "zkernel/catalog/fields/field_faces.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

constexpr const char16_t* kPrecision = u"Precision";
constexpr const char16_t* kScale = u"Scale";

I_ValueApproximate* ApproximateFaceOf(I_Value* value) {
  return value ? static_cast<I_ValueApproximate*>(value->QueryInterface(kIID_I_ValueApproximate)) : nullptr;
}

}  // namespace

INTERFACE_ITEM const* FldApproximate_Imp::GetInterfaceTable() const {
  static auto const kTable =
      FieldInterfaceItems(this, {{I_FldApproximate::kInterfaceId, FaceOffset<I_FldApproximate>(this)}});
  return kTable.data();
}

uint16_t FldApproximate_Imp::get_Precision() const {
  StGlobalEngineLock lock;
  return mApproximate ? mApproximate->get_Precision() : get_DefaultPrecision();
}

uint16_t FldApproximate_Imp::get_Scale() const {
  StGlobalEngineLock lock;
  return mApproximate ? mApproximate->get_Scale() : get_DefaultScale();
}

void FldApproximate_Imp::put_Precision(uint16_t precision) {
  StGlobalEngineLock lock;
  ChangeAttribute(kPrecision, precision, true);
}

void FldApproximate_Imp::put_Scale(uint16_t scale) {
  StGlobalEngineLock lock;
  ChangeAttribute(kScale, scale, false);
}

void FldApproximate_Imp::ChangeAttribute(const char16_t* property, uint16_t wanted, bool precision) {
  CheckSchemaWritable();
  if (!mApproximate) return;
  const uint16_t current = precision ? mApproximate->get_Precision() : mApproximate->get_Scale();
  if (current == wanted) return;
  if (precision) {
    mApproximate->put_Precision(wanted);
    if (auto* previous = ApproximateFaceOf(mPrevValue.get())) previous->put_Precision(wanted);
  } else {
    mApproximate->put_Scale(wanted);
    if (auto* previous = ApproximateFaceOf(mPrevValue.get())) previous->put_Scale(wanted);
  }
  // Written even when the default comes back: a value stored before would
  // otherwise return on the next load.
  WriteSchemaInt(property, wanted);
}

smart_ptr<I_PropertyContainer> FldApproximate_Imp::get_Properties() const {
  smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
  properties->Add(smart_ptr<I_Property>(new PropertyLong(kPrecision, get_Precision())));
  properties->Add(smart_ptr<I_Property>(new PropertyLong(kScale, get_Scale())));
  return properties;
}

smart_ptr<I_PropertyContainer> FldApproximate_Imp::get_CarriedProperties() const {
  StGlobalEngineLock lock;
  smart_ptr<I_PropertyContainer> properties = get_Properties();
  if (get_Precision() == get_DefaultPrecision()) properties->Remove(kPrecision);
  if (get_Scale() == get_DefaultScale()) properties->Remove(kScale);
  return properties;
}

void FldApproximate_Imp::LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const {
  Field_Imp::LoadFlagsFromSchema(flags, properties);
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  bool found = false;
  const int32_t precision = schema->ReadInt(*this, String(kPrecision), &found);
  if (found) properties.Add(smart_ptr<I_Property>(new Prop_Precision(static_cast<uint16_t>(precision))));
  found = false;
  const int32_t scale = schema->ReadInt(*this, String(kScale), &found);
  if (found) properties.Add(smart_ptr<I_Property>(new Prop_Scale(static_cast<uint16_t>(scale))));
}

uint16_t FldApproximate_Imp::StoredOrDefault(const char16_t* property, uint16_t fallback) const {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return fallback;
  bool found = false;
  const int32_t stored = schema->ReadInt(*this, String(property), &found);
  return found ? static_cast<uint16_t>(stored) : fallback;
}

void FldApproximate_Imp::CheckSchemaAttributes() const {
  Field_Imp::CheckSchemaAttributes();
  if (!get_SchemaContainer() || !mApproximate) return;
  if (StoredOrDefault(kPrecision, get_DefaultPrecision()) != mApproximate->get_Precision())
    throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, get_Name().getBufferUtf8(), "Precision");
  if (StoredOrDefault(kScale, get_DefaultScale()) != mApproximate->get_Scale())
    throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, get_Name().getBufferUtf8(), "Scale");
}

void FldApproximate_Imp::InitValuesFrom(I_Field* source, smart_ptr<I_PropertyContainer> properties) {
  Field_Imp::InitValuesFrom(source, std::move(properties));
  mApproximate = ApproximateFaceOf(mValue.get());
}

void FldApproximate_Imp::SaveFlagsToSchema() {
  Field_Imp::SaveFlagsToSchema();
  smart_ptr<I_Schema> schema = get_DefinitionSchema();
  if (!schema || !mApproximate) return;
  // An attribute at its default is not kept; one stored earlier is removed
  // so that it cannot come back on the next load.
  auto save = [&](const char16_t* property, uint16_t value, uint16_t fallback) {
    if (value != fallback)
      schema->WriteInt(*this, String(property), value);
    else
      schema->DeleteStoredProperty(*this, String(property));
  };
  save(kPrecision, mApproximate->get_Precision(), get_DefaultPrecision());
  save(kScale, mApproximate->get_Scale(), get_DefaultScale());
}

void FldApproximate_Imp::MakeApproximateValues(uint32_t type, uint16_t flags,
                                               I_PropertyContainer* properties) {
  uint16_t precision = get_DefaultPrecision();
  uint16_t scale = get_DefaultScale();
  if (properties) {
    if (smart_ptr<I_Property> given = properties->get_Property(kPrecision))
      precision = static_cast<uint16_t>(given->get_Long());
    if (smart_ptr<I_Property> given = properties->get_Property(kScale))
      scale = static_cast<uint16_t>(given->get_Long());
  }
  smart_ptr<I_Value> value(
      internal::CreateValue(type, static_cast<uint16_t>(flags & internal::kValueNullable)));
  I_ValueApproximate* face = ApproximateFaceOf(value.get());
  if (!face) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, get_Name().c_str());
  face->put_Precision(precision);
  face->put_Scale(scale);
  mValue = value;
  mPrevValue = mValue->Clone(false);
  mApproximate = face;
}

void ZFloat::InitValues(uint32_t, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  MakeApproximateValues(kTypeFloat, flags, properties.get());
}

void ZDouble::InitValues(uint32_t, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  MakeApproximateValues(kTypeDouble, flags, properties.get());
}

}  // namespace tqr
