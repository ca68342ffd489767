// Date values (type code 16): one packed DateEncoded, read and written as
// text in the order and with the separator of a DTFormat (the database's,
// a lent one, or the value's own). Stored, index and packet forms are those
// of the signed 32-bit numeric family.
#pragma once

#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/date/value_calendar.h"
#include "zshared/values/date/value_calendar_parts.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr {

class Value_date_imp
    : public Value_DateParts<
          Value_Calendar<I_ValueDate, kIID_I_ValueDate, kTypeDate, VALUE_CATEGORY::Date, int>> {
  using Body =
      Value_DateParts<Value_Calendar<I_ValueDate, kIID_I_ValueDate, kTypeDate, VALUE_CATEGORY::Date, int>>;

 public:
  using Body::Body;
  Value_date_imp(const Value_date_imp&) = default;

  // I_ValueDate
  void put_Date(int32_t year, uint16_t month, uint16_t day) override {
    StoreDate(DateEncoded::Make(year, month, day));
  }

  // I_Value
  uint32_t get_MaxChars() const override { return DateTextLength(); }
  using Body::put_String;
  void put_String(const char* text, const char* end) override;
  void put_String(const char16_t* first, const char16_t* last) override;

  void put_Long(int32_t word) override { StoreWord(word); }
  int32_t get_Long() const override { return this->mValue; }
  void put_ULong(uint32_t word) override { this->mValue = static_cast<int32_t>(word); }
  uint32_t get_ULong() const override { return static_cast<uint32_t>(this->mValue); }
  int64_t get_LLong() const override { return this->mValue; }

  void Init() override { FirstDate(); }
  void Increment() override { NextDate(); }

 protected:
  int FormatText(char* out) const override;
};

class Value_date : public Value_date_imp {
 public:
  using Value_date_imp::Value_date_imp;
  Value_date(int32_t year, uint16_t month, uint16_t day, const DTFormat* format = nullptr);
  Value_date(const Value_date&) = default;

  smart_ptr<I_Value> Clone(bool copyData) const override { return CloneAs<Value_date>(copyData); }
};

class Value_date_null : public ValueNullable<Value_date_null, Value_date> {
 public:
  static constexpr bool kTerminatesNullText = true;

  explicit Value_date_null(const DTFormat* format = nullptr) : ValueNullable(format) {}
  explicit Value_date_null(smart_ptr<I_Database> database) : ValueNullable(std::move(database)) {}
  Value_date_null(int32_t year, uint16_t month, uint16_t day, const DTFormat* format = nullptr);
  Value_date_null(const Value_date_null&) = default;
  explicit Value_date_null(const Value_date& other) : ValueNullable(FromPlain{}, other) {}
};

}  // namespace tqr
