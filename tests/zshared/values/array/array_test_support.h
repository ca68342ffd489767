// Helpers of the Array value tests: arrays built from plain numbers and
// texts, their stored bytes, and their literal texts.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "zshared/values/array/array_text.h"
#include "zshared/values/array/value_array.h"
#include "zshared/values/value_test_support.h"

namespace tqr::test {

using Bytes = std::vector<uint8_t>;

inline smart_ptr<I_Value> LongValue(int32_t n) {
  smart_ptr<I_Value> v = MakeValue(kTypeLong);
  v->put_Long(n);
  return v;
}

inline smart_ptr<I_Value> TextValue(const char* text, uint32_t code = kTypeString) {
  MakeValue(kTypeLong);  // the registry
  smart_ptr<I_Value> v(internal::CreateValue(code, 0));
  v->put_String(String(text));
  return v;
}

// An array of Longs; nullopt marks a NULL position.
inline smart_ptr<Value_Array_imp> LongArray(const std::vector<std::optional<int32_t>>& items,
                                            bool nullable = true) {
  MakeValue(kTypeLong);
  smart_ptr<Value_Array_imp> array(nullable ? static_cast<Value_Array_imp*>(new Value_Array_null())
                                            : new Value_Array());
  array->put_ItemsType(kTypeLong);
  array->put_DimSize(static_cast<uint32_t>(items.size()));
  for (uint32_t i = 0; i < items.size(); ++i)
    array->put_ValueAt(i + 1, items[i] ? LongValue(*items[i]) : nullptr);
  return array;
}

// A NULL array of the items type and dimension.
inline smart_ptr<Value_Array_imp> NullArray(uint32_t itemsType, uint32_t dimension) {
  smart_ptr<Value_Array_imp> array(new Value_Array_null());
  array->put_ItemsType(itemsType);
  array->put_DimSize(dimension);
  return array;
}

inline Bytes StoredBytes(const I_Value& v) {
  return Bytes(v.begin(), v.end());
}

inline void AppendU32(Bytes& out, uint32_t value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  out.insert(out.end(), bytes, bytes + 4);
}

inline std::string AsString(const I_Value* v) {
  return Utf8(Array2String(v));
}
inline std::string AsJson(const I_Value* v) {
  return Utf8(Array2JSON(v));
}
inline std::string AsSql(const I_Value* v) {
  return Utf8(Array2SQL(v));
}

}  // namespace tqr::test
