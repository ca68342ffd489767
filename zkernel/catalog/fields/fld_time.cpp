#include "zkernel/catalog/fields/fld_time.h"

#include "zkernel/catalog/schema/i_schema.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

void ZTime::InitValues(uint32_t, uint16_t flags, smart_ptr<I_PropertyContainer>) {
  smart_ptr<I_Value> value(internal::CreateValue(
      kTypeTime, static_cast<uint16_t>(flags & internal::kValueNullable), get_DatabasePtr()));
  if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, get_Name().c_str());
  mValue = value;
  mPrevValue = mValue->Clone(false);
}

void ZTime::SaveDefaultValue() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || !get_IsStored()) return;
  if (!mDefaultValue || mDefaultValue->get_IsNull()) {
    schema->WriteString(*this, String(u"DefaultValue"), nullptr);
    return;
  }
  String text;
  text << static_cast<uint32_t>(mDefaultValue->get_Long());
  schema->WriteString(*this, String(u"DefaultValue"), &text);
}

void ZTime::LoadDefaultValue() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  String text = schema->ReadString(*this, String(u"DefaultValue"));
  if (text.isEmpty()) return;
  if (!mDefaultValue) mDefaultValue = mValue->Clone(false);
  // The time value's word setter leaves the NULL mark as it was.
  mDefaultValue->put_IsNull(false);
  mDefaultValue->put_Long(static_cast<int32_t>(text.parseUInt()));
}

}  // namespace tqr
