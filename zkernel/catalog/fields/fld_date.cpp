#include "zkernel/catalog/fields/fld_date.h"

#include "zkernel/catalog/schema/i_schema.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

template <uint32_t Type>
void FldCalendar<Type>::InitValues(uint32_t, uint16_t flags, smart_ptr<I_PropertyContainer>) {
  smart_ptr<I_Value> value(internal::CreateValue(
      Type, static_cast<uint16_t>(flags & internal::kValueNullable), get_DatabasePtr()));
  if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, get_Name().c_str());
  mValue = value;
  mPrevValue = mValue->Clone(false);
}

template <uint32_t Type>
void FldCalendar<Type>::SaveDefaultValue() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || !get_IsStored()) return;
  if (!mDefaultValue || mDefaultValue->get_IsNull()) {
    schema->WriteString(*this, String(u"DefaultValue"), nullptr);
    return;
  }
  String text;
  if constexpr (Type == kTypeDate)
    text << static_cast<int64_t>(mDefaultValue->get_Long());
  else
    text << mDefaultValue->get_LLong();
  schema->WriteString(*this, String(u"DefaultValue"), &text);
}

template <uint32_t Type>
void FldCalendar<Type>::LoadDefaultValue() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  String text = schema->ReadString(*this, String(u"DefaultValue"));
  if (text.isEmpty()) return;
  if (!mDefaultValue) mDefaultValue = mValue->Clone(false);
  mDefaultValue->put_IsNull(false);
  if constexpr (Type == kTypeDate)
    mDefaultValue->put_Long(static_cast<int32_t>(text.parseLLong()));
  else
    mDefaultValue->put_LLong(text.parseLLong());
}

template class FldCalendar<kTypeDate>;
template class FldCalendar<kTypeDateTime>;

}  // namespace tqr
