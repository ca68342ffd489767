#include "zkernel/catalog/fields/fld_variant.h"

#include "zkernel/catalog/fields/field_faces.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

I_ValueVariant* VariantFaceOf(I_Value const& value) {
  return static_cast<I_ValueVariant*>(value.QueryInterface(kIID_ValueVariant));
}

}  // namespace

INTERFACE_ITEM const* FldVariant_Imp::GetInterfaceTable() const {
  static auto const kTable =
      FieldInterfaceItems(this, {{I_FldVariant::kInterfaceId, FaceOffset<I_FldVariant>(this)}});
  return kTable.data();
}

bool FldVariant_Imp::get_Compressed() const {
  StGlobalEngineLock lock;
  return get_Compressed_();
}

void FldVariant_Imp::put_Compressed(bool on) {
  StGlobalEngineLock lock;
  put_Compressed_(on);
}

void FldVariant_Imp::CheckValueKind(I_Value const& value) const {
  if (!VariantFaceOf(value))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Writing Variant-field with not Variant-type value ");
}

uint32_t FldVariant_Imp::get_EffectiveType(I_Value const& value) const {
  I_ValueVariant const* variant = VariantFaceOf(value);
  return variant ? variant->get_VariantValueType() : kTypeVariant;
}

String FldVariant_Imp::get_TypeString(const char*) const {
  return String(u"Variant");
}

void FldVariant_Imp::InitValues(uint32_t, uint16_t flags, smart_ptr<I_PropertyContainer>) {
  smart_ptr<I_Value> value(internal::CreateValue(
      kTypeVariant, static_cast<uint16_t>(flags & internal::kValueNullable), get_DatabasePtr()));
  if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mValue = value;
  mPrevValue = mValue->Clone(false);
}

void FldVariant_Imp::SetBlank(EValueAccess access) {
  StGlobalEngineLock lock;
  if (mDefaultValue || !mDefaultExpression.isEmpty() || mValue->get_IsNullable())
    return Field_Imp::SetBlank(access);
  // A plain variant told to be NULL keeps its payload's type as that type's
  // zero, so the blank would depend on the record the buffer held before.
  // Emptied, it is what a record stored without a payload reads back as.
  const EValueAccess mode = access == kValueAccess_ForAdd ? kValueAccess_ForAdd : kValueAccess_ForUpdate;
  static_cast<I_ValueBinary*>(get_ValueForUpdate(mode)->QueryInterface(kIID_ValueBinary))
      ->put_Data(nullptr, 0);
}

}  // namespace tqr
