// Money values (type code 37): an amount with four decimal places held as a
// signed 64-bit count of ten-thousandths. Storage, index keys, packet form
// and comparison are those of the signed 64-bit numeric family; numbers and
// texts are scaled. Scaling that does not fit 64 bits raises xValueError
// instead of wrapping. put_Long/put_ULong and get_Long/get_ULong are raw.
#pragma once

#include "zshared/values/numeric/value_nullable.h"

namespace tqr {

inline constexpr int64_t kMoneyScale = 10000;

class Value_money_imp
    : public Value_Numeric<kTypeMoney, VALUE_CATEGORY::Money, policyInPlace<type_traits<int64_t>>> {
  using Numeric = Value_Numeric<kTypeMoney, VALUE_CATEGORY::Money, policyInPlace<type_traits<int64_t>>>;

 public:
  Value_money_imp() = default;
  Value_money_imp(const Value_money_imp&) = default;

  uint32_t get_MaxChars() const override { return 21; }
  String get_String(int limit) const override;
  char16_t* get_String(char16_t* buffer, int max) const override;
  char* get_String(char* buffer, int max) const override;
  void put_String(const char* text, const char* end) override;
  void put_String(const char16_t* text, const char16_t* end) override;
  void put_String(const String& text) override { put_String(text.c_str(), nullptr); }

  void put_Boolean(bool) override { SetNotNull(); }
  bool get_Boolean() const override { return false; }
  void put_Byte(uint8_t v) override { PutWhole(v); }
  uint8_t get_Byte() const override { return static_cast<uint8_t>(Rounded()); }
  void put_Short(int16_t v) override { PutWhole(v); }
  int16_t get_Short() const override { return static_cast<int16_t>(Rounded()); }
  void put_UShort(uint16_t v) override { PutWhole(v); }
  uint16_t get_UShort() const override { return static_cast<uint16_t>(Rounded()); }
  void put_Medium(int32_t v) override { PutWhole(v); }
  int32_t get_Medium() const override { return static_cast<int32_t>(Rounded()); }
  void put_Long(int32_t raw) override { PutRaw(raw); }
  int32_t get_Long() const override { return static_cast<int32_t>(this->mValue); }
  void put_ULong(uint32_t raw) override { PutRaw(static_cast<int64_t>(raw)); }
  uint32_t get_ULong() const override { return static_cast<uint32_t>(this->mValue); }
  void put_LLong(int64_t v) override { PutWhole(v); }
  int64_t get_LLong() const override { return Rounded(); }
  void put_ULLong(uint64_t v) override { PutWhole(static_cast<int64_t>(v)); }
  uint64_t get_ULLong() const override { return static_cast<uint64_t>(Rounded()); }
  void put_Float(float v) override { put_Double(static_cast<double>(v)); }
  float get_Float() const override { return static_cast<float>(this->mValue) / 10000.0f; }
  void put_Double(double v) override;
  double get_Double() const override;

  void Increment() override;

 protected:
  int FormatText(char* out) const override;
  void PutRaw(int64_t raw) {
    SetNotNull();
    this->mValue = raw;
  }
  // Stores a text's amount, read exactly where it is plain decimal, else
  // through readDouble.
  template <class Char>
  void PutText(const Char* text, double (*readDouble)(const Char*));
  // Stores whole units, scaled; raises when the amount does not fit.
  void PutWhole(int64_t units);
  // The amount rounded half away from zero to whole units.
  int64_t Rounded() const;
};

class Value_money : public Value_money_imp {
 public:
  Value_money() = default;
  Value_money(const Value_money&) = default;

  smart_ptr<I_Value> Clone(bool copyData) const override;
};

class Value_money_null : public ValueNullable<Value_money_null, Value_money> {
 public:
  static constexpr bool kTerminatesNullText = true;
  Value_money_null() = default;
  Value_money_null(const Value_money_null&) = default;
  explicit Value_money_null(const Value_money& other) : ValueNullable(FromPlain{}, other) {}
};

// Conversion-matrix entries: integers and Money through put_LLong/get_LLong,
// floating point and Money through put_Double/get_Double.
void Convert_money_llong(const I_Value* source, I_Value* target);
void Convert_money_double(const I_Value* source, I_Value* target);

}  // namespace tqr
