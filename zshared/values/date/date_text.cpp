#include "zshared/values/date/date_text.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_text.h"
#include "zshared/values/date/calendar_value_helpers.h"
#include "zshared/values/date/date_format_pattern.h"
#include "zshared/values/date/date_time_text_check.h"
#include "zshared/values/date/field_scanner.h"
#include "zshared/values/date/i_value_date.h"

namespace tqr {

namespace {

// A text read is cut after the longest one a date is written as.
constexpr size_t kDateTextMax = kLongestDateText;

}  // namespace

int Convert_date_str_fast(const DateEncoded& date, EDateFormat order, char sep, char* buffer) {
  const long y = static_cast<long>(date.year());
  constexpr size_t kSize = kLongestDateText + 1;
  const unsigned m = date.month();
  const unsigned d = date.day();
  int n = 0;
  switch (order) {
    case kMDY:
      n = std::snprintf(buffer, kSize, "%.2u%c%.2u%c%.4li", m, sep, d, sep, y);
      break;
    case kDMY:
      n = std::snprintf(buffer, kSize, "%.2u%c%.2u%c%.4li", d, sep, m, sep, y);
      break;
    case kYMD:
      n = std::snprintf(buffer, kSize, "%.4li%c%.2u%c%.2u", y, sep, m, sep, d);
      break;
    case kMYD:
      n = std::snprintf(buffer, kSize, "%.2u%c%.4li%c%.2u", m, sep, y, sep, d);
      break;
    case kDYM:
      n = std::snprintf(buffer, kSize, "%.2u%c%.4li%c%.2u", d, sep, y, sep, m);
      break;
    case kYDM:
      n = std::snprintf(buffer, kSize, "%.4li%c%.2u%c%.2u", y, sep, d, sep, m);
      break;
    default:
      buffer[0] = 0;
      return 0;
  }
  return n > kLongestDateText ? kLongestDateText : n;
}

int Convert_date_str_fast(const DateEncoded& date, EDateFormat order, char16_t sep, char16_t* buffer) {
  char text[kLongestDateText + 1];
  return WidenText(text, Convert_date_str_fast(date, order, static_cast<char>(sep & 0xFF), text), buffer);
}

uint16_t ScanDateFields(const char* text, const DTFormat& format, DateFields& date, TimeEncoded* time) {
  const bool negative = (*text == '-');
  if (negative) ++text;
  date = {};
  FieldScanner scan(text);
  const bool dateRead = scan.Date(format.DateFormat, date.year, date.month, date.day);
  if (time) {
    uint16_t hh = 0, mi = 0, ss = 0, ms = 0;
    if (dateRead) scan.Separator() && scan.Time(hh, mi, ss, ms);
    *time = TimeEncoded::Make(hh, mi, ss, ms);
  }
  if (negative) date.year = -date.year;
  return static_cast<uint16_t>(std::min(YearFieldLength(text, format, time != nullptr), 0xFFFFL));
}

uint16_t ScanDateText(const char* text, const DTFormat& format, DateEncoded& date, TimeEncoded* time) {
  DateFields fields;
  const uint16_t yearLength = ScanDateFields(text, format, fields, time);
  date = fields.Packed();
  return yearLength;
}

uint16_t Convert_str_date_aa_fast(const char* text, const DTFormat* format, DateEncoded& date) {
  if (!text || !*text) {
    date = {};
    return 4;
  }
  return ScanDateText(text, *format, date, nullptr);
}

uint16_t Convert_str_date_uu_fast(const char16_t* first, const char16_t* last, const DTFormat* format,
                                  DateEncoded& date) {
  char text[kDateTextMax + 1];
  NarrowValueText(first, last, kDateTextMax, text);
  return Convert_str_date_aa_fast(text, format, date);
}

void Convert_str_date_aa_aux(const char* text, const DTFormat* format, DateEncoded& date) {
  if (!text || !*text) {
    date = {};
    return;
  }
  const DTFormat* inUse =
      ReadingFormat(text, format, CheckDateText, ERR_DATE_VALUE_NOT_MATCH_FORMAT, GetDateFormatA);
  DateFields fields;
  const uint16_t yearLength = ScanDateFields(text, *inUse, fields, nullptr);
  // A refused text leaves the unchecked reading behind.
  date = fields.Packed();
  const std::optional<DateEncoded> checked = CheckedDate(fields, yearLength, *inUse);
  if (!checked) throw xValueError(ERR_DATE_VALUE_HAVE_WRONG_NUMBERS, std::string(text));
  date = *checked;
}

void Convert_str_date_uu_aux(const char16_t* first, const char16_t* last, const DTFormat* format,
                             DateEncoded& date) {
  if (!first) return;
  char text[kDateTextMax + 1];
  NarrowValueText(first, last, kDateTextMax, text);
  Convert_str_date_aa_aux(text, format, date);
}

void Convert_str_date(const I_Value* source, I_Value* target) {
  const String text = source->get_String(-1);
  DateEncoded date{static_cast<int32_t>(target->get_Long())};
  Convert_str_date_uu_aux(text.c_str(), nullptr, DateFormatOf(*target), date);
  StorePayload(*target, date.encoded);
}

void Convert_date_str(const I_Value* source, I_Value* target) {
  const DTFormat* format = DateFormatOf(*source);
  char text[kLongestDateText + 1];
  const int n = Convert_date_str_fast(DateEncoded{static_cast<int32_t>(source->get_Long())},
                                      format->DateFormat, static_cast<char>(format->DateSep & 0xFF), text);
  StoreText(*target, text, n);
}

void Convert_bin_date(const I_Value* source, I_Value* target) {
  char text[kDateTextMax + 1];
  CopyBytesAsText(*source, kDateTextMax, text);
  DateEncoded date{static_cast<int32_t>(target->get_Long())};
  Convert_str_date_aa_aux(text, DateFormatOf(*target), date);
  StorePayload(*target, date.encoded);
}

}  // namespace tqr
