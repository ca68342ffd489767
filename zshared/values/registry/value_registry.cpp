#include "zshared/values/registry/value_registry.h"

#include <unordered_map>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/array/array_registration.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/factories/text_binary_factories.h"
#include "zshared/values/json/value_json.h"
#include "zshared/values/registry/standard_factories.h"

namespace tqr {

namespace {
std::unordered_map<uint32_t, ValueFactory>& Registry() {
  static std::unordered_map<uint32_t, ValueFactory> registry;
  return registry;
}
EnumValueFactory& EnumFactory() {
  static EnumValueFactory factory = nullptr;
  return factory;
}

}  // namespace

bool RegisterEnumValueFactory(EnumValueFactory factory) {
  if (!factory || EnumFactory()) return false;
  EnumFactory() = factory;
  return true;
}

bool RegisterValue(uint32_t code, ValueFactory factory) {
  if (!factory) return false;
  return Registry().emplace(code, factory).second;
}

bool UnregisterValue(uint32_t code, ValueFactory factory) {
  auto& registry = Registry();
  const auto found = registry.find(code);
  if (found == registry.end() || found->second != factory) return false;
  registry.erase(found);
  return true;
}

namespace internal {

void RegisterStandardValues() {
  RegisterValue(kTypeBoolean, CreateValueBoolean);
  RegisterValue(kTypeByte, CreateValueByte);
  RegisterValue(kTypeShort, CreateValueShort);
  RegisterValue(kTypeUShort, CreateValueUShort);
  RegisterValue(kTypeMedium, CreateValueMedium);
  RegisterValue(kTypeUMedium, CreateValueUMedium);
  RegisterValue(kTypeLong, CreateValueLong);
  RegisterValue(kTypeULong, CreateValueULong);
  RegisterValue(kTypeLLong, CreateValueLLong);
  RegisterValue(kTypeULLong, CreateValueULLong);
  RegisterValue(kTypeFloat, CreateValueFloat);
  RegisterValue(kTypeDouble, CreateValueDouble);
  RegisterValue(kTypeDate, CreateValueDate);
  RegisterValue(kTypeTime, CreateValueTime);
  RegisterValue(kTypeDateTime, CreateValueDateTime);
  RegisterValue(kTypeBLOB, CreateValuePicture);
  RegisterValue(kTypePicture, CreateValuePicture);
  RegisterValue(kTypeObjectPtr, CreateValueObjectPtr);
  RegisterValue(kTypeRecID, CreateValueULong);
  RegisterValue(kTypeOID, CreateValueULLong);
  RegisterValue(kTypeMoney, CreateValueMoney);
  RegisterTextAndBinaryValues();
  RegisterArrayValues();
  RegisterJsonValues();
}

I_Value* CreateValue(uint32_t code, uint16_t flags, void* arg1, void* arg2, bool remote) {
  const auto& registry = Registry();
  const auto found = registry.find(code);
  if (found == registry.end()) return nullptr;
  I_Value* value = found->second((flags & kValueNullable) != 0, arg1, arg2);
  if (value && remote) value->put_IsRemote(true);
  return value;
}

I_Value* CreateValue_String(uint16_t flags, int32_t maxLength, smart_ptr<I_Localizable> locale, bool remote) {
  return CreateValue(kTypeString, flags, &maxLength, locale.get(), remote);
}

I_Value* CreateValue_VarChar(uint16_t flags, int32_t maxLength, smart_ptr<I_Localizable> locale,
                             bool remote) {
  return CreateValue(kTypeVarChar, flags, &maxLength, locale.get(), remote);
}

I_Value* CreateValue_Text(uint16_t flags, smart_ptr<I_Localizable> locale, bool remote) {
  return CreateValue(kTypeText, flags, nullptr, locale.get(), remote);
}

I_Value* CreateValue_JSON(uint16_t flags, smart_ptr<I_Localizable> locale, bool remote) {
  return CreateValue(kTypeJSON, flags, nullptr, locale.get(), remote);
}

I_Value* CreateValue_Enum(smart_ptr<I_Type_Enumerated> type, uint16_t flags, bool remote) {
  const uint16_t maxIdents = type ? type->get_MaxIdentCount() : 0;
  if (maxIdents != 255 && maxIdents != 65535)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
  const EnumValueFactory factory = EnumFactory();
  if (!factory) return nullptr;
  I_Value* value = factory(type.get(), maxIdents == 255, (flags & kValueNullable) != 0);
  if (value && remote) value->put_IsRemote(true);
  return value;
}

}  // namespace internal
}  // namespace tqr
