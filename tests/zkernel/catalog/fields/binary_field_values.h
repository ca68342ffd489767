// Byte values of the binary field tests: creation properties with a maximal
// length, and records added holding given bytes or NULL.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/real_table.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr::test {

using Bytes = std::vector<uint8_t>;

inline smart_ptr<I_PropertyContainer> MaxLen(uint32_t length) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
  return properties;
}

inline void PutBytes(I_Value& value, Bytes const& bytes) {
  auto* binary = dynamic_cast<I_ValueBinary*>(&value);
  ASSERT_NE(binary, nullptr);
  binary->put_Data(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

inline Bytes BytesOf(I_Value const& value) {
  return Bytes(reinterpret_cast<const uint8_t*>(value.begin()),
               reinterpret_cast<const uint8_t*>(value.end()));
}

// Adds a record through the table, the field holding `bytes` (NULL when null).
template <class Field>
uint32_t Append(RealTable& table, Field& field, Bytes const* bytes) {
  return table.AddRecord([&] {
    I_Value* value = field.get_ValueForUpdate(kValueAccess_ForAdd);
    if (bytes)
      PutBytes(*value, *bytes);
    else
      value->put_IsNull(true);
  });
}

}  // namespace tqr::test
