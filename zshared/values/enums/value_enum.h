// Enumerated values: the index of one member of an enumerated type, 8-bit
// (Enum8) or 16-bit (Enum16); 0 is no member. The stored forms are those of
// the unsigned number; texts are the members' names, and every index that is
// set is checked against the type (xValueError ERR_ENUM_VALUE_INVALID, index unchanged).
#pragma once

#include <cstdint>
#include <cstring>

#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/enums/enum_functions.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr {

template <uint32_t Code, class Policy>
class Value_enum : public Value_Numeric<Code, VALUE_CATEGORY::Enum, Policy> {
  using Base = Value_Numeric<Code, VALUE_CATEGORY::Enum, Policy>;
  using T = typename Base::T;

 public:
  // Starts at the type's default member (0 when it has none).
  explicit Value_enum(smart_ptr<I_Type_Enumerated> type) : mType(std::move(type)) {
    if (mType) mInfo = smart_ptr<I_Type>(static_cast<I_Type*>(mType->QueryInterface(I_Type::kInterfaceId)));
    if (mInfo && mInfo->get_DefaultValue().length() > 0)
      this->mValue = static_cast<T>(mType->get_IdentAsLong(mInfo->get_DefaultValue()));
  }
  Value_enum(const Value_enum& other) = default;

  smart_ptr<I_Value> Clone(bool copyData) const override {
    auto* copy = new Value_enum(*this);
    if (!copyData) copy->mValue = T{};
    copy->put_IsRemote(this->get_IsRemote());
    return smart_ptr<I_Value>(copy);
  }

  uint32_t get_MaxChars() const override { return mInfo ? mInfo->get_MaxChars() : 0; }
  String get_TypeString(const char*) const override {
    return mInfo ? mInfo->get_TypeName() : String(u"Unknown");
  }

  void put_String(const String& text) override {
    this->SetNotNull();
    this->mValue = static_cast<T>(GetEnumValueAsInt(text, mType));
  }
  void put_String(const char* first, const char* last) override {
    if (!first) return put_String(String(u""));
    put_String(String(first, last ? static_cast<int>(last - first) : -1));
  }
  void put_String(const char16_t* first, const char16_t* last) override {
    if (!first) return put_String(String(u""));
    put_String(last ? String(first, last) : String(first));
  }

  String get_String(int limit) const override {
    if (limit == 0) return String(u"");
    const String name = Name();
    if (limit > 0 && limit < name.length()) return name.left(limit);
    return name;
  }
  char16_t* get_String(char16_t* buffer, int max) const override {
    if (!buffer || max == 0) return buffer;
    const String name = Name();
    const int n = Cut(name.length(), max);
    if (n) std::memcpy(buffer, name.c_str(), n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
  }
  char* get_String(char* buffer, int max) const override {
    if (!buffer || max == 0) return buffer;
    const String name = Name();
    const char* narrow = name.length() ? name.getBufferA() : "";
    const int n = Cut(static_cast<int>(std::strlen(narrow)), max);
    if (n) std::memcpy(buffer, narrow, n);
    buffer[n] = 0;
    return buffer + n;
  }

  void put_Boolean(bool v) override { Checked(static_cast<T>(v ? 1 : 0)); }
  void put_Byte(uint8_t v) override { Checked(static_cast<T>(v)); }
  void put_Short(int16_t v) override { Checked(static_cast<T>(v)); }
  void put_UShort(uint16_t v) override { Checked(static_cast<T>(v)); }
  void put_Medium(int32_t v) override { Checked(static_cast<T>(v)); }
  void put_Long(int32_t v) override { Checked(static_cast<T>(v)); }
  void put_ULong(uint32_t v) override { Checked(static_cast<T>(v)); }
  void put_LLong(int64_t v) override { Checked(static_cast<T>(v)); }
  void put_ULLong(uint64_t v) override { Checked(static_cast<T>(v)); }
  void put_Float(float v) override { Checked(static_cast<T>(numparse::TruncToInt32(v))); }
  void put_Double(double v) override { Checked(static_cast<T>(numparse::TruncToInt32(v))); }

  virtual smart_ptr<I_Type_Enumerated> get_EnumType() const { return mType; }

 protected:
  String Name() const {
    if (this->mValue == T{} || !mType) return String(u"");
    return mType->get_IdentAsString(static_cast<uint16_t>(this->mValue));
  }
  static int Cut(int length, int max) { return max < 0 || max >= length ? length : max; }
  void Checked(T index) {
    this->SetNotNull();
    CheckValue(static_cast<uint16_t>(index), mType);
    this->mValue = index;
  }

 private:
  smart_ptr<I_Type_Enumerated> mType;
  smart_ptr<I_Type> mInfo;
};

template <uint32_t Code, class Policy>
class Value_enum_null : public ValueNullable<Value_enum_null<Code, Policy>, Value_enum<Code, Policy>> {
  using Twin = ValueNullable<Value_enum_null<Code, Policy>, Value_enum<Code, Policy>>;

 public:
  static constexpr bool kTerminatesNullText = true;
  // NULL exactly when the type has no default member.
  explicit Value_enum_null(smart_ptr<I_Type_Enumerated> type) : Twin(std::move(type)) {
    this->put_IsNull(this->get_Payload() == 0);
  }
  Value_enum_null(const Value_enum_null&) = default;
};

using Value_enum8 = Value_enum<kTypeEnum8, policyInPlace<type_traits<uint8_t>>>;
using Value_enum16 = Value_enum<kTypeEnum16, policyInPlace<type_traits<uint16_t>>>;
using Value_enum8_null = Value_enum_null<kTypeEnum8, policyInPlace<type_traits<uint8_t>>>;
using Value_enum16_null = Value_enum_null<kTypeEnum16, policyInPlace<type_traits<uint16_t>>>;

// An enumerated value of the type's width (255 or 65535 members); null for another type.
I_Value* CreateEnumValue(smart_ptr<I_Type_Enumerated> type, bool nullable);

}  // namespace tqr
