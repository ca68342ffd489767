#include "zshared/values/time/value_time.h"

#include "zshared/values/core/value_text.h"
#include "zshared/values/time/time_text.h"

namespace tqr {

Value_time_imp::Value_time_imp(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                               const DTFormat* format)
    : Body(format) {
  this->mValue = TimeEncoded::Make(hours, minutes, seconds, milliseconds).encoded;
}

void Value_time_imp::StoreFields(uint32_t hour, uint32_t minute, uint32_t second, uint32_t millisecond) {
  this->mValue = TimeEncoded::Make(hour, minute, second, millisecond).encoded;
}

void Value_time_imp::put_Milliseconds(uint16_t milliseconds) {
  const TimeEncoded t = Time();
  StoreFields(t.hour(), t.minute(), t.second(), milliseconds);
}

int Value_time_imp::FormatText(char* out) const {
  return Convert_time_str_aa_fast(Time(), static_cast<char>(mFormat.get()->TimeSep & 0xFF), out);
}

void Value_time_imp::put_String(const char* text, const char*) {
  TimeEncoded time = Time();
  Convert_str_time_aa_aux(text, mFormat.get(), time);
  StoreWord(time.encoded);
}

void Value_time_imp::put_String(const char16_t* first, const char16_t* last) {
  TimeEncoded time = Time();
  Convert_str_time_uu_aux(first, last, mFormat.get(), time);
  StoreWord(time.encoded);
}

void Value_time_imp::Init() {
  put_Hours(0);
  put_Minutes(0);
  put_Seconds(0);
  put_Milliseconds(1);
}

void Value_time_imp::Increment() {
  const TimeEncoded t = Time();
  if (t.encoded == 0)
    Init();
  else if (t.millisecond() < 999)
    StoreFields(t.hour(), t.minute(), t.second(), t.millisecond() + 1);
  else if (t.second() < 59)
    StoreFields(t.hour(), t.minute(), t.second() + 1, 0);
  else if (t.minute() < 59)
    StoreFields(t.hour(), t.minute() + 1, 0, 0);
  else if (t.hour() < 24)
    StoreFields(t.hour() + 1, 0, 0, 0);
  else
    Init();
}

Value_time_null::Value_time_null(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                                 const DTFormat* format)
    : ValueNullable(format) {
  put_Time(hours, minutes, seconds, milliseconds);
}

}  // namespace tqr
