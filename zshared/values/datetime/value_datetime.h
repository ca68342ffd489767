// DateTime values (type code 18): one DateTimeEncoded (the date in the high
// 32 bits, the time in the low 32 bits), printed and parsed by a DTFormat.
// Stored, index and packet forms are those of the signed 64-bit numeric family.
#pragma once

#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/date/value_calendar.h"
#include "zshared/values/date/value_calendar_parts.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr {

class Value_datetime_imp
    : public Value_TimeParts<Value_DateParts<Value_Calendar<
          I_ValueDateTime, kIID_I_ValueDateTime, kTypeDateTime, VALUE_CATEGORY::DateTime, long long>>> {
  using Body =
      Value_TimeParts<Value_DateParts<Value_Calendar<I_ValueDateTime, kIID_I_ValueDateTime, kTypeDateTime,
                                                     VALUE_CATEGORY::DateTime, long long>>>;

 public:
  using Body::Body;
  Value_datetime_imp(const Value_datetime_imp&) = default;

  // I_ValueDateTime
  void put_Date(int32_t year, uint16_t month, uint16_t day) override;
  void get_DateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours, uint16_t& minutes,
                    uint16_t& seconds, uint16_t& milliseconds) const override;
  void put_DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                    uint16_t seconds, uint16_t milliseconds) override;

  // I_Value
  // The date's text, a blank and the time's 12 characters.
  uint32_t get_MaxChars() const override { return DateTextLength() + 13; }
  using Body::put_String;
  void put_String(const char* text, const char* end) override;
  void put_String(const char16_t* first, const char16_t* last) override;

  void put_LLong(int64_t word) override { StoreWord(word); }
  int64_t get_LLong() const override { return this->mValue; }

  void Init() override;
  void Increment() override;

 protected:
  void Store(DateEncoded date, TimeEncoded time) { StoreWord(DateTimeEncoded::Make(date, time).encoded); }
  int FormatText(char* out) const override;
};

class Value_datetime : public Value_datetime_imp {
 public:
  using Value_datetime_imp::Value_datetime_imp;
  Value_datetime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                 uint16_t seconds, uint16_t milliseconds, const DTFormat* format = nullptr);
  Value_datetime(const Value_datetime&) = default;

  smart_ptr<I_Value> Clone(bool copyData) const override { return CloneAs<Value_datetime>(copyData); }
};

class Value_datetime_null : public ValueNullable<Value_datetime_null, Value_datetime> {
 public:
  static constexpr bool kTerminatesNullText = true;

  explicit Value_datetime_null(const DTFormat* format = nullptr) : ValueNullable(format) {}
  explicit Value_datetime_null(smart_ptr<I_Database> database) : ValueNullable(std::move(database)) {}
  Value_datetime_null(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                      uint16_t seconds, uint16_t milliseconds, const DTFormat* format = nullptr);
  Value_datetime_null(const Value_datetime_null&) = default;
  explicit Value_datetime_null(const Value_datetime& other) : ValueNullable(FromPlain{}, other) {}
};

}  // namespace tqr
