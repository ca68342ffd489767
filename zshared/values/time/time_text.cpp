#include "zshared/values/time/time_text.h"

#include <cstdio>
#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_text.h"
#include "zshared/values/date/calendar_value_helpers.h"
#include "zshared/values/date/date_format_pattern.h"
#include "zshared/values/date/date_time_text_check.h"
#include "zshared/values/date/field_scanner.h"

namespace tqr {

namespace {

constexpr size_t kTimeTextMax = 15;

struct TimeFields {
  uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
};

TimeFields ScanTime(const char* text) {
  TimeFields f;
  FieldScanner(text).Time(f.hour, f.minute, f.second, f.millisecond);
  return f;
}

}  // namespace

int Convert_time_str_aa_fast(const TimeEncoded& time, char separator, char* out) {
  const int n = std::snprintf(out, 13, "%.2u%c%.2u%c%.2u%c%.3u", time.hour(), separator, time.minute(),
                              separator, time.second(), separator, time.millisecond() % 1000);
  return n > 12 ? 12 : n;
}

int Convert_time_str_uu_fast(const TimeEncoded& time, char16_t separator, char16_t* out) {
  char text[13];
  return WidenText(text, Convert_time_str_aa_fast(time, static_cast<char>(separator & 0xFF), text), out);
}

void Convert_str_time_aa_fast(const char* text, const DTFormat*, TimeEncoded& time) {
  if (!text || !*text) {
    time = {};
    return;
  }
  const TimeFields f = ScanTime(text);
  time = TimeEncoded::Make(f.hour, f.minute, f.second, f.millisecond);
}

void Convert_str_time_uu_fast(const char16_t* first, const char16_t* last, const DTFormat* format,
                              TimeEncoded& time) {
  char text[kTimeTextMax + 1];
  NarrowValueText(first, last, kTimeTextMax, text);
  Convert_str_time_aa_fast(text, format, time);
}

void Convert_str_time_aa_aux(const char* text, const DTFormat* format, TimeEncoded& time) {
  if (!text || !*text) {
    time = {};
    return;
  }
  if (const int position = CheckTimeText(text, *format)) {
    throw xValueError(ERR_TIME_VALUE_NOT_MATCH_FORMAT, std::string(text), std::to_string(position),
                      PatternText(GetTimeFormatA(format)));
  }
  const TimeFields f = ScanTime(text);
  if (f.hour > 24 || f.minute > 59 || f.second > 59 || f.millisecond > 999)
    throw xValueError(ERR_TIME_VALUE_HAVE_WRONG_NUMBERS, std::string(text));
  time = TimeEncoded::Make(f.hour, f.minute, f.second, f.millisecond);
}

void Convert_str_time_uu_aux(const char16_t* first, const char16_t* last, const DTFormat* format,
                             TimeEncoded& time) {
  if (!first) return;
  char text[kTimeTextMax + 1];
  NarrowValueText(first, last, kTimeTextMax, text);
  Convert_str_time_aa_aux(text, format, time);
}

void Convert_str_time(const I_Value* source, I_Value* target) {
  const String text = source->get_String(-1);
  if (!text.c_str()) return;
  TimeEncoded time{target->get_ULong()};
  Convert_str_time_uu_aux(text.c_str(), nullptr, DateFormatOf(*target), time);
  StorePayload(*target, time.encoded);
}

void Convert_bin_time(const I_Value* source, I_Value* target) {
  char text[13];
  CopyBytesAsText(*source, 12, text);
  TimeEncoded time{target->get_ULong()};
  Convert_str_time_aa_aux(text, DateFormatOf(*target), time);
  StorePayload(*target, time.encoded);
}

void Convert_time_str(const I_Value* source, I_Value* target) {
  char text[13];
  const int n = Convert_time_str_aa_fast(TimeEncoded{source->get_ULong()},
                                         static_cast<char>(DateFormatOf(*source)->TimeSep & 0xFF), text);
  StoreText(*target, text, n);
}

}  // namespace tqr
