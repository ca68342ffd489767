// The date and the time accessors of the calendar values, over the packed
// word of a Value_Calendar: a Date's 32-bit word is its date and a Time's its
// time; a DateTime's 64-bit word holds the date in its high half and the time
// in its low half. Every setter replaces one part, keeps the other and clears
// NULL; put_Year applies the century rule of the value's format.
#pragma once

#include "zshared/values/date/date_time_encoding.h"

namespace tqr {

template <class Base>
class Value_DateParts : public Base {
  using Word = typename Base::T;

 public:
  using Base::Base;

  int32_t get_Year() const override { return Date().year(); }
  void put_Year(int32_t year) override {
    this->mFormat.get()->AdjustCentury(year);
    StoreDate(DateEncoded::Make(year, Date().month(), Date().day()));
  }
  uint16_t get_Month() const override { return static_cast<uint16_t>(Date().month()); }
  void put_Month(uint16_t month) override {
    StoreDate(DateEncoded::Make(Date().year(), month, Date().day()));
  }
  uint16_t get_Day() const override { return static_cast<uint16_t>(Date().day()); }
  void put_Day(uint16_t day) override { StoreDate(DateEncoded::Make(Date().year(), Date().month(), day)); }
  void get_Date(int32_t& year, uint16_t& month, uint16_t& day) const override {
    year = get_Year();
    month = get_Month();
    day = get_Day();
  }

 protected:
  // Characters of the date's text: two each for day and month, two
  // separators, and the year with its sign and at least four digits.
  uint32_t DateTextLength() const {
    const int64_t year = Date().year();
    uint32_t length = year < 0 ? 7 : 6;
    uint32_t digits = 1;
    for (uint64_t rest = static_cast<uint64_t>(year < 0 ? -year : year); rest >= 10; rest /= 10) ++digits;
    return length + (digits < 4 ? 4 : digits);
  }

  // The first date and the next one as counters count them: every month
  // has 31 days, and after the year 9999 the count starts again (Init).
  void FirstDate() {
    put_Day(1);
    put_Month(1);
    put_Year(1);
  }
  void NextDate() {
    const DateEncoded d = Date();
    if (d.day() < 31) {
      put_Day(static_cast<uint16_t>(d.day() + 1));
    } else if (d.month() < 12) {
      put_Day(1);
      put_Month(static_cast<uint16_t>(d.month() + 1));
    } else if (d.year() < 9999) {
      put_Day(1);
      put_Month(1);
      put_Year(d.year() + 1);
    } else {
      this->Init();
    }
  }

  DateEncoded Date() const {
    if constexpr (sizeof(Word) == 8)
      return DateTimeEncoded{this->mValue}.date();
    else
      return DateEncoded{this->mValue};
  }
  void StoreDate(DateEncoded date) {
    if constexpr (sizeof(Word) == 8)
      this->StoreWord(DateTimeEncoded::Make(date, DateTimeEncoded{this->mValue}.time()).encoded);
    else
      this->StoreWord(date.encoded);
  }
};

template <class Base>
class Value_TimeParts : public Base {
  using Word = typename Base::T;

 public:
  using Base::Base;

  uint16_t get_Hours() const override { return static_cast<uint16_t>(Time().hour()); }
  void put_Hours(uint16_t hours) override {
    const TimeEncoded t = Time();
    StoreTime(TimeEncoded::Make(hours, t.minute(), t.second(), t.millisecond()));
  }
  uint16_t get_Minutes() const override { return static_cast<uint16_t>(Time().minute()); }
  void put_Minutes(uint16_t minutes) override {
    const TimeEncoded t = Time();
    StoreTime(TimeEncoded::Make(t.hour(), minutes, t.second(), t.millisecond()));
  }
  uint16_t get_Seconds() const override { return static_cast<uint16_t>(Time().second()); }
  void put_Seconds(uint16_t seconds) override {
    const TimeEncoded t = Time();
    StoreTime(TimeEncoded::Make(t.hour(), t.minute(), seconds, t.millisecond()));
  }
  uint16_t get_Milliseconds() const override { return static_cast<uint16_t>(Time().millisecond()); }
  void put_Milliseconds(uint16_t milliseconds) override {
    const TimeEncoded t = Time();
    StoreTime(TimeEncoded::Make(t.hour(), t.minute(), t.second(), milliseconds));
  }
  void get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds,
                uint16_t& milliseconds) const override {
    hours = get_Hours();
    minutes = get_Minutes();
    seconds = get_Seconds();
    milliseconds = get_Milliseconds();
  }
  void put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds) override {
    StoreTime(TimeEncoded::Make(hours, minutes, seconds, milliseconds));
  }

 protected:
  // The low 32 bits in either width.
  TimeEncoded Time() const { return TimeEncoded{static_cast<uint32_t>(this->mValue)}; }
  void StoreTime(TimeEncoded time) {
    if constexpr (sizeof(Word) == 8)
      this->StoreWord(DateTimeEncoded::Make(DateTimeEncoded{this->mValue}.date(), time).encoded);
    else
      this->StoreWord(time.encoded);
  }
};

}  // namespace tqr
