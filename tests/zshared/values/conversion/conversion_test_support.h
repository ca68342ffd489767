// Values for the conversion tests: numbers read from their text, strings and
// binaries of a given size, and an enumerated type with two members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/two_member_enum.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/value_test_support.h"

namespace tqr::test {

// A value of the code; a string or binary holds at most size characters or bytes.
inline smart_ptr<I_Value> Sized(uint32_t code, int32_t size, bool nullable = false) {
  MakeValue(kTypeLong);  // registers the standard factories
  // Only strings and binaries read a length; the others read a database or nothing.
  const bool sized =
      code == kTypeString || code == kTypeVarChar || code == kTypeFixedBinary || code == kTypeVarBinary;
  return smart_ptr<I_Value>(
      internal::CreateValue(code, nullable ? internal::kValueNullable : 0, sized ? &size : nullptr));
}

// A value of the code read from text by the value itself.
inline smart_ptr<I_Value> From(uint32_t code, const char* text, int32_t size = 40) {
  smart_ptr<I_Value> v = Sized(code, size);
  v->put_String(String(text));
  return v;
}

inline smart_ptr<I_Value> Binary(uint32_t code, int32_t size, const std::string& bytes) {
  smart_ptr<I_Value> v = Sized(code, size);
  static_cast<I_ValueBinary*>(v->QueryInterface(kIID_I_ValueBinary))
      ->put_Data(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  return v;
}

inline std::string ValueBytes(const I_Value& v) {
  return v.begin() ? std::string(v.begin(), v.end()) : std::string();
}

// The members red (1) and green (2).
inline smart_ptr<I_Type_Enumerated> ColorType(uint16_t maximum = 255) {
  return MakeTwoMemberEnum({.maximum = maximum});
}

}  // namespace tqr::test
