#include "zshared/values/factories/text_binary_factories.h"

#include <cstdint>

#include "zshared/values/enums/value_enum.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/string/value_string.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr {

namespace {

template <class T>
T ArgOr(void* arg, T fallback) {
  return arg ? *static_cast<const T*>(arg) : fallback;
}

smart_ptr<I_Localizable> LocaleArg(void* arg) {
  return smart_ptr<I_Localizable>(static_cast<I_Localizable*>(arg));
}

I_Value* MakeString(bool nullable, int32_t length, void* locale) {
  if (nullable) return new Value_string_null(length, LocaleArg(locale));
  return new Value_string(length, LocaleArg(locale));
}

template <uint32_t Code>
I_Value* MakeBinary(bool nullable, void* arg1, unsigned storagePrefix) {
  const uint32_t length = ArgOr<uint32_t>(arg1, 20);
  if (nullable) {
    auto* value = new Value_Raw_Null_T<Code>(length, storagePrefix);
    value->put_IsNull(true);
    return value;
  }
  return new Value_Raw_T<Code>(length, storagePrefix);
}

}  // namespace

I_Value* CreateValueString(bool nullable, void* arg1, void* arg2) {
  return MakeString(nullable, ArgOr<int32_t>(arg1, 20), arg2);
}

I_Value* CreateValueVarChar(bool nullable, void* arg1, void* arg2) {
  return MakeString(nullable, ArgOr<int32_t>(arg1, 2044), arg2);
}

I_Value* CreateValueText(bool, void* arg1, void* arg2) {
  auto* value = new Value_text_null(LocaleArg(arg2));
  if (arg1) value->ResizeChars(*static_cast<const int32_t*>(arg1));
  return value;
}

I_Value* CreateValueFixedBinary(bool nullable, void* arg1, void*) {
  return MakeBinary<kTypeFixedBinary>(nullable, arg1, 2);
}

I_Value* CreateValueVarBinary(bool nullable, void* arg1, void*) {
  return MakeBinary<kTypeVarBinary>(nullable, arg1, 0);
}

I_Value* CreateValueJSONB(bool, void*, void*) {
  auto* value = new Value_jsonb_null();
  value->put_IsNull(true);
  return value;
}

namespace internal {
void RegisterTextAndBinaryValues() {
  RegisterValue(kTypeString, CreateValueString);
  RegisterValue(kTypeVarChar, CreateValueVarChar);
  RegisterValue(kTypeText, CreateValueText);
  RegisterValue(kTypeFixedBinary, CreateValueFixedBinary);
  RegisterValue(kTypeVarBinary, CreateValueVarBinary);
  RegisterValue(kTypeJSONB, CreateValueJSONB);
  internal::RegisterVariantValues();
  RegisterEnumValueFactory([](I_Type_Enumerated* type, bool, bool nullable) {
    return CreateEnumValue(smart_ptr<I_Type_Enumerated>(type), nullable);
  });
}
}  // namespace internal

}  // namespace tqr
