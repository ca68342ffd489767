// Time values (type code 17): one packed TimeEncoded, printed and parsed by
// the time separator of a DTFormat. Stored, index and packet forms are those
// of the unsigned 32-bit numeric family.
#pragma once

#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/date/value_calendar.h"
#include "zshared/values/date/value_calendar_parts.h"
#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr {

class Value_time_imp
    : public Value_TimeParts<
          Value_Calendar<I_ValueTime, kIID_I_ValueTime, kTypeTime, VALUE_CATEGORY::Time, unsigned int>> {
  using Body = Value_TimeParts<
      Value_Calendar<I_ValueTime, kIID_I_ValueTime, kTypeTime, VALUE_CATEGORY::Time, unsigned int>>;

 public:
  using Body::Body;
  Value_time_imp(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                 const DTFormat* format = nullptr);
  Value_time_imp(const Value_time_imp&) = default;

  // I_ValueTime; setting the milliseconds leaves the NULL state alone.
  void put_Milliseconds(uint16_t milliseconds) override;

  // I_Value
  uint32_t get_MaxChars() const override { return 12; }
  using Body::put_String;
  void put_String(const char* text, const char* end) override;
  void put_String(const char16_t* first, const char16_t* last) override;

  void put_Long(int32_t word) override { this->mValue = static_cast<uint32_t>(word); }
  int32_t get_Long() const override { return static_cast<int32_t>(this->mValue); }
  void put_ULong(uint32_t word) override { StoreWord(word); }
  uint32_t get_ULong() const override { return this->mValue; }
  int64_t get_LLong() const override { return this->mValue; }

  void Init() override;
  void Increment() override;

 protected:
  void StoreFields(uint32_t hour, uint32_t minute, uint32_t second, uint32_t millisecond);
  int FormatText(char* out) const override;
};

class Value_time : public Value_time_imp {
 public:
  using Value_time_imp::Value_time_imp;
  Value_time(const Value_time&) = default;

  smart_ptr<I_Value> Clone(bool copyData) const override { return CloneAs<Value_time>(copyData); }
};

class Value_time_null : public ValueNullable<Value_time_null, Value_time> {
 public:
  static constexpr bool kTerminatesNullText = true;

  explicit Value_time_null(const DTFormat* format = nullptr) : ValueNullable(format) {}
  explicit Value_time_null(smart_ptr<I_Database> database) : ValueNullable(std::move(database)) {}
  Value_time_null(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                  const DTFormat* format = nullptr);
  Value_time_null(const Value_time_null&) = default;
  explicit Value_time_null(const Value_time& other) : ValueNullable(FromPlain{}, other) {}
};

}  // namespace tqr
