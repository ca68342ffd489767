#include "zshared/values/array/array_registration.h"

#include "zshared/values/array/value_array.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

void Convert_array_array(const I_Value* source, I_Value* target) {
  const auto* from = static_cast<const I_ValueArray*>(source->QueryInterface(kIID_I_ValueArray));
  auto* to = dynamic_cast<Value_Array_imp*>(target);
  if (from && to) to->AssignItemsFrom(*from);
}

namespace internal {
void RegisterArrayValues() {
  RegisterValue(kTypeArray, CreateValueArray);
  RegisterConverter(kTypeArray, kTypeArray, Convert_array_array);
}
}  // namespace internal

}  // namespace tqr
