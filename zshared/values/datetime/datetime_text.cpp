#include "zshared/values/datetime/datetime_text.h"

#include <optional>
#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_text.h"
#include "zshared/values/date/calendar_value_helpers.h"
#include "zshared/values/date/date_format_pattern.h"
#include "zshared/values/date/date_text.h"
#include "zshared/values/date/date_time_text_check.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/time/i_value_time.h"
#include "zshared/values/time/time_text.h"

namespace tqr {

namespace {

// A text read is cut after the longest one a date-time is written as.
constexpr size_t kDateTimeTextMax = kLongestDateTimeText;
constexpr size_t kDateTimeBytesMax = kLongestDateTimeText;

template <class T>
T* Interface(const I_Value& value, uint32_t id) {
  return static_cast<T*>(value.QueryInterface(id));
}

}  // namespace

int Convert_datetime_str_fast(const DateTimeEncoded& dt, EDateFormat order, char dateSep, char timeSep,
                              char* buffer) {
  int n = Convert_date_str_fast(dt.date(), order, dateSep, buffer);
  if (n == 0) return 0;
  buffer[n++] = ' ';
  return n + Convert_time_str_aa_fast(dt.time(), timeSep, buffer + n);
}

int Convert_datetime_str_fast(const DateTimeEncoded& dt, EDateFormat order, char16_t dateSep,
                              char16_t timeSep, char16_t* buffer) {
  char text[kLongestDateTimeText + 1];
  const int n = Convert_datetime_str_fast(dt, order, static_cast<char>(dateSep & 0xFF),
                                          static_cast<char>(timeSep & 0xFF), text);
  return WidenText(text, n, buffer);
}

uint16_t Convert_str_datetime_aa_fast(const char* text, const DTFormat* format, DateTimeEncoded& dt) {
  if (!text || !*text) {
    dt = {};
    return 4;
  }
  DateEncoded date;
  TimeEncoded time;
  const uint16_t yearLength = ScanDateText(text, *format, date, &time);
  dt = DateTimeEncoded::Make(date, time);
  return yearLength;
}

uint16_t Convert_str_datetime_uu_fast(const char16_t* first, const char16_t* last, const DTFormat* format,
                                      DateTimeEncoded& dt) {
  char text[kDateTimeTextMax + 1];
  NarrowValueText(first, last, kDateTimeTextMax, text);
  return Convert_str_datetime_aa_fast(text, format, dt);
}

void Convert_str_datetime_aa_aux(const char* text, const DTFormat* format, DateTimeEncoded& dt) {
  if (!text || !*text) {
    dt = {};
    return;
  }
  const DTFormat* inUse =
      ReadingFormat(text, format, CheckDateTimeText, ERR_DATETIME_VALUE_NOT_MATCH_FORMAT, GetDateTimeFormat);
  DateFields fields;
  TimeEncoded time;
  const uint16_t yearLength = ScanDateFields(text, *inUse, fields, &time);
  const bool timeOk = time.encoded == 0 || (time.hour() <= 24 && time.minute() <= 59 && time.second() <= 59 &&
                                            time.millisecond() <= 999);
  const std::optional<DateEncoded> date = CheckedDate(fields, yearLength, *inUse);
  if (!date || !timeOk) throw xValueError(ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS, std::string(text));
  dt = DateTimeEncoded::Make(*date, time);
}

void Convert_str_datetime_uu_aux(const char16_t* first, const char16_t* last, const DTFormat* format,
                                 DateTimeEncoded& dt) {
  if (!first) return;
  char text[kDateTimeTextMax + 1];
  NarrowValueText(first, last, kDateTimeTextMax, text);
  Convert_str_datetime_aa_aux(text, format, dt);
}

void Convert_str_datetime(const I_Value* source, I_Value* target) {
  const String text = source->get_String(-1);
  DateTimeEncoded dt{target->get_LLong()};
  Convert_str_datetime_uu_aux(text.c_str(), nullptr, DateFormatOf(*target), dt);
  StorePayload(*target, dt.encoded);
}

void Convert_datetime_str(const I_Value* source, I_Value* target) {
  const DTFormat* format = DateFormatOf(*source);
  char text[kLongestDateTimeText + 1];
  const int n = Convert_datetime_str_fast(DateTimeEncoded{source->get_LLong()}, format->DateFormat,
                                          static_cast<char>(format->DateSep & 0xFF),
                                          static_cast<char>(format->TimeSep & 0xFF), text);
  StoreText(*target, text, n);
}

void Convert_bin_datetime(const I_Value* source, I_Value* target) {
  char text[kDateTimeBytesMax + 1];
  CopyBytesAsText(*source, kDateTimeBytesMax, text);
  DateTimeEncoded dt{target->get_LLong()};
  Convert_str_datetime_aa_aux(text, DateFormatOf(*target), dt);
  StorePayload(*target, dt.encoded);
}

void Convert_datetime_date(const I_Value* source, I_Value* target) {
  const DateEncoded date = DateTimeEncoded{source->get_LLong()}.date();
  if (auto* d = Interface<I_ValueDate>(*target, kIID_I_ValueDate))
    d->put_Date(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()));
  else
    StorePayload(*target, date.encoded);
}

void Convert_datetime_time(const I_Value* source, I_Value* target) {
  const TimeEncoded time = DateTimeEncoded{source->get_LLong()}.time();
  if (auto* t = Interface<I_ValueTime>(*target, kIID_I_ValueTime))
    t->put_Time(static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
  else
    StorePayload(*target, time.encoded);
}

void Convert_date_datetime(const I_Value* source, I_Value* target) {
  const DateEncoded date{source->get_Long()};
  auto* dt = Interface<I_ValueDateTime>(*target, kIID_I_ValueDateTime);
  if (!dt) return;
  // A stored date's year is whole: the century rule belongs to years read
  // from texts, and applying it here moved the years 0 to 99 into another
  // century. The target's time stays.
  uint16_t hours, minutes, seconds, milliseconds;
  dt->get_Time(hours, minutes, seconds, milliseconds);
  dt->put_DateTime(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()), hours,
                   minutes, seconds, milliseconds);
}

void Convert_time_datetime(const I_Value* source, I_Value* target) {
  const TimeEncoded time{source->get_ULong()};
  if (auto* dt = Interface<I_ValueDateTime>(*target, kIID_I_ValueDateTime))
    dt->put_Time(static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                 static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
}

}  // namespace tqr
