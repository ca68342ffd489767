#include "zkernel/catalog/fields/fld_enum.h"

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/enums/value_enum.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

constexpr char16_t kTypeIdProperty[] = u"TypeID";

smart_ptr<I_Type_Enumerated> EnumTypeOf(const I_Value& value) {
  if (const auto* e8 = dynamic_cast<const Value_enum8*>(&value)) return e8->get_EnumType();
  if (const auto* e16 = dynamic_cast<const Value_enum16*>(&value)) return e16->get_EnumType();
  return nullptr;
}

smart_ptr<I_Type_Enumerated> AsEnumerated(I_Unknown* object) {
  return smart_ptr<I_Type_Enumerated>(
      object ? static_cast<I_Type_Enumerated*>(object->QueryInterface(I_Type_Enumerated::kInterfaceId))
             : nullptr);
}

// The enum type a property container names under "EnumType"; null without one.
smart_ptr<I_Type_Enumerated> EnumTypeIn(I_PropertyContainer* properties) {
  smart_ptr<I_Property> property = properties ? properties->get_Property(u"EnumType") : nullptr;
  smart_ptr<I_Unknown> object = property ? property->get_I_Unknown() : nullptr;
  return AsEnumerated(object.get());
}

}  // namespace

void ZEnum_imp::AttachToType(smart_ptr<I_Type_Enumerated> type) {
  if (type.get() == mEnumType.get()) return;
  if (mEnumType) DropUsed(kEnumTypeUse);
  mEnumType = std::move(type);
  if (mEnumType) RegisterUsed(smart_ptr<I_Unknown>(mEnumType.get()), kEnumTypeUse);
}

void ZEnum_imp::InitValues(uint32_t, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  if (smart_ptr<I_Type_Enumerated> type = EnumTypeIn(properties.get())) AttachToType(type);
  smart_ptr<I_Value> value(
      internal::CreateValue_Enum(mEnumType, static_cast<uint16_t>(flags & internal::kValueNullable)));
  if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mValue = value;
  mPrevValue = mValue->Clone(false);
}

void ZEnum_imp::InitCloned(I_Field* source, I_Table* table) {
  Field_Imp::InitCloned(source, table);
  StGlobalEngineLock lock;
  smart_ptr<I_PropertyContainer> properties = source ? source->get_Properties() : nullptr;
  if (smart_ptr<I_Type_Enumerated> type = EnumTypeIn(properties.get())) AttachToType(type);
  if (smart_ptr<I_Value> value = source ? source->get_Value() : nullptr) {
    mValue = value->Clone(true);
    mPrevValue = value->Clone(true);
  }
}

smart_ptr<I_PropertyContainer> ZEnum_imp::get_Properties() const {
  StGlobalEngineLock lock;
  smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
  properties->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(mEnumType.get()))));
  return properties;
}

smart_ptr<I_Value> ZEnum_imp::ConvertValueToFieldType(const I_Value& value) const {
  if (value.get_Type() == mAcceptedType && EnumTypeOf(value).get() == mEnumType.get())
    return smart_ptr<I_Value>(const_cast<I_Value*>(&value));
  return ConvertValue(value, mEnumType);
}

smart_ptr<Range> ZEnum_imp::ConvertRangeToFieldType(const Range& range) const {
  smart_ptr<const I_Value> left = range.get_LeftValue();
  smart_ptr<const I_Value> right = range.get_RightValue();
  smart_ptr<const I_Value> newLeft =
      left ? smart_ptr<const I_Value>(ConvertValueToFieldType(*left)) : nullptr;
  smart_ptr<const I_Value> newRight =
      right ? smart_ptr<const I_Value>(ConvertValueToFieldType(*right)) : nullptr;
  if (newLeft.get() == left.get() && newRight.get() == right.get())
    return smart_ptr<Range>(const_cast<Range*>(&range));
  return smart_ptr<Range>(
      new Range(range.get_IsLeftIncluded(), newLeft, newRight, range.get_IsRightIncluded()));
}

void ZEnum_imp::StoreDefinition() {
  Field_Imp::StoreDefinition();
  smart_ptr<I_Schema> schema = get_DefinitionSchema();
  if (auto const* identity = dynamic_cast<I_SchemaObjectIdentity const*>(mEnumType.get()); schema && identity)
    schema->WriteInt(*this, String(kTypeIdProperty), identity->get_ObjectID());
}

void ZEnum_imp::LoadDefinition() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  const int32_t typeId = schema->ReadInt(*this, String(kTypeIdProperty));
  I_TableEx* table = get_TableEx();
  // A type the database does not hold, or that is not enumerated, leaves
  // the field without one.
  smart_ptr<I_Type> type =
      table && typeId != 0 ? table->get_TypeByID(static_cast<uint32_t>(typeId)) : nullptr;
  if (smart_ptr<I_Type_Enumerated> enumerated = AsEnumerated(type.get())) AttachToType(enumerated);
  Field_Imp::LoadDefinition();
}

}  // namespace tqr
