#include "zshared/values/registry/value_registry.h"

#include <unordered_map>

#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/standard_factories.h"

namespace tqr {

namespace {
std::unordered_map<uint32_t, ValueFactory>& Registry() {
    static std::unordered_map<uint32_t, ValueFactory> registry;
    return registry;
}
} // namespace

bool RegisterValue(uint32_t code, ValueFactory factory) {
    if (!factory) return false;
    return Registry().emplace(code, factory).second;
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
}

I_Value* CreateValue(uint32_t code, uint16_t flags, void* arg1, void* arg2, bool remote) {
    const auto& registry = Registry();
    const auto found = registry.find(code);
    if (found == registry.end()) return nullptr;
    I_Value* value = found->second((flags & kValueNullable) != 0, arg1, arg2);
    if (value && remote) value->put_IsRemote(true);
    return value;
}

} // namespace internal
} // namespace tqr
