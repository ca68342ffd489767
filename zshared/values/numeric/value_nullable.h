// ValueNullable: turns a value class into its nullable twin. The twin starts
// NULL; a NULL value holds the type's empty payload, prints as empty text,
// sorts before every other value, and becomes not NULL through whatever the
// base class marks as setting a value (its SetNotNull calls).
#pragma once

#include "zshared/values/numeric/value_numeric.h"

namespace tqr {

template <class Derived, class Base>
class ValueNullable : public Base, public policyNullable<typename Base::policy_type> {
  using Flag = policyNullable<typename Base::policy_type>;

 public:
  using Base::Base;
  ValueNullable() = default;
  ValueNullable(const ValueNullable& other) : Base(other), Flag(other) {}
  // A twin of a plain value: NULL when the source is, else its payload.
  struct FromPlain {};
  ValueNullable(FromPlain, const Base& plain) : Base(plain) {
    this->mIsNull = plain.get_IsNull();
    if (this->mIsNull) Base::put_IsNull(true);
  }

  smart_ptr<I_Value> Clone(bool copyData) const override { return this->template CloneAs<Derived>(copyData); }

  bool get_IsNullable() const override { return true; }
  bool get_IsNull() const override { return this->mIsNull; }
  void put_IsNull(bool isNull) override {
    this->mIsNull = isNull;
    if (isNull) Base::put_IsNull(true);
  }

  int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const override {
    if (this->mIsNull) return other.get_IsNull() ? 0 : -1;
    return Base::Compare(other, type);
  }

  String get_String(int limit) const override { return this->mIsNull ? String() : Base::get_String(limit); }
  char16_t* get_String(char16_t* buffer, int max) const override {
    return this->mIsNull ? NullText(buffer, max) : Base::get_String(buffer, max);
  }
  char* get_String(char* buffer, int max) const override {
    return this->mIsNull ? NullText(buffer, max) : Base::get_String(buffer, max);
  }

 protected:
  void SetNotNull() override { this->mIsNull = false; }

  // The numeric twins leave the buffer untouched; the others terminate it.
  template <class C>
  static C* NullText(C* buffer, int max) {
    if (buffer && max > 0 && Derived::kTerminatesNullText) buffer[0] = 0;
    return buffer;
  }
};

template <uint32_t Code, VALUE_CATEGORY Category, class Policy>
class Value_Numeric_Nullable : public ValueNullable<Value_Numeric_Nullable<Code, Category, Policy>,
                                                    Value_Numeric<Code, Category, Policy>> {
 public:
  static constexpr bool kTerminatesNullText = false;
  Value_Numeric_Nullable() = default;
  Value_Numeric_Nullable(const Value_Numeric_Nullable&) = default;
};

using Value_bool_null =
    Value_Numeric_Nullable<kTypeBoolean, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<bool>>>;
using Value_byte_null =
    Value_Numeric_Nullable<kTypeByte, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint8_t>>>;
using Value_short_null =
    Value_Numeric_Nullable<kTypeShort, VALUE_CATEGORY::Integer, policyInPlace<type_traits<int16_t>>>;
using Value_ushort_null =
    Value_Numeric_Nullable<kTypeUShort, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint16_t>>>;
using Value_medium_null =
    Value_Numeric_Nullable<kTypeMedium, VALUE_CATEGORY::Integer, policyInPlace<type_traits<int32_t>>>;
using Value_umedium_null =
    Value_Numeric_Nullable<kTypeUMedium, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint32_t>>>;
using Value_long_null =
    Value_Numeric_Nullable<kTypeLong, VALUE_CATEGORY::Integer, policyInPlace<type_traits<int32_t>>>;
using Value_ulong_null =
    Value_Numeric_Nullable<kTypeULong, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint32_t>>>;
using Value_llong_null =
    Value_Numeric_Nullable<kTypeLLong, VALUE_CATEGORY::Integer, policyInPlace<type_traits<int64_t>>>;
using Value_ullong_null =
    Value_Numeric_Nullable<kTypeULLong, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint64_t>>>;
using Value_objectptr_null =
    Value_Numeric_Nullable<kTypeObjectPtr, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint32_t>>>;

}  // namespace tqr
