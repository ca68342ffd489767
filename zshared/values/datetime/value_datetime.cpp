#include "zshared/values/datetime/value_datetime.h"

#include "zshared/values/core/value_text.h"
#include "zshared/values/datetime/datetime_text.h"

namespace tqr {

void Value_datetime_imp::put_Date(int32_t year, uint16_t month, uint16_t day) {
  mFormat.get()->AdjustCentury(year);
  StoreDate(DateEncoded::Make(year, month, day));
}

void Value_datetime_imp::get_DateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours,
                                      uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds) const {
  get_Date(year, month, day);
  get_Time(hours, minutes, seconds, milliseconds);
}

void Value_datetime_imp::put_DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours,
                                      uint16_t minutes, uint16_t seconds, uint16_t milliseconds) {
  Store(DateEncoded::Make(year, month, day), TimeEncoded::Make(hours, minutes, seconds, milliseconds));
}

int Value_datetime_imp::FormatText(char* out) const {
  const DTFormat* format = mFormat.get();
  return Convert_datetime_str_fast(DateTimeEncoded{this->mValue}, format->DateFormat,
                                   static_cast<char>(format->DateSep & 0xFF),
                                   static_cast<char>(format->TimeSep & 0xFF), out);
}

void Value_datetime_imp::put_String(const char* text, const char*) {
  DateTimeEncoded dt{this->mValue};
  Convert_str_datetime_aa_aux(text, mFormat.get(), dt);
  StoreWord(dt.encoded);
}

void Value_datetime_imp::put_String(const char16_t* first, const char16_t* last) {
  DateTimeEncoded dt{this->mValue};
  Convert_str_datetime_uu_aux(first, last, mFormat.get(), dt);
  StoreWord(dt.encoded);
}

void Value_datetime_imp::Init() {
  FirstDate();
  put_Hours(0);
  put_Minutes(0);
  put_Seconds(0);
  put_Milliseconds(1);
}

void Value_datetime_imp::Increment() {
  const TimeEncoded t = Time();
  if (t.millisecond() < 999)
    StoreTime(TimeEncoded::Make(t.hour(), t.minute(), t.second(), t.millisecond() + 1));
  else if (t.second() < 59)
    StoreTime(TimeEncoded::Make(t.hour(), t.minute(), t.second() + 1, 1));
  else if (t.minute() < 59)
    StoreTime(TimeEncoded::Make(t.hour(), t.minute() + 1, 0, 1));
  else if (t.hour() < 24)
    StoreTime(TimeEncoded::Make(t.hour() + 1, 0, 0, 1));
  else
    NextDate();
}

Value_datetime::Value_datetime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                               uint16_t seconds, uint16_t milliseconds, const DTFormat* format)
    : Value_datetime_imp(format) {
  put_DateTime(year, month, day, hours, minutes, seconds, milliseconds);
}

Value_datetime_null::Value_datetime_null(int32_t year, uint16_t month, uint16_t day, uint16_t hours,
                                         uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                                         const DTFormat* format)
    : ValueNullable(format) {
  put_DateTime(year, month, day, hours, minutes, seconds, milliseconds);
}

}  // namespace tqr
