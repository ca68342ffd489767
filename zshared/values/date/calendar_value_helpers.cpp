#include "zshared/values/date/calendar_value_helpers.h"

#include <algorithm>
#include <cstring>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/conversion/text_buffer.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/date/calendar.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr {

const DTFormat& IsoDTFormat() {
  static const DTFormat kIso = MakeIsoDTFormat();
  return kIso;
}

const DTFormat* DateFormatOf(const I_Value& value) {
  if (auto* d = static_cast<I_ValueDate*>(value.QueryInterface(kIID_I_ValueDate))) return d->get_DTFormat();
  if (auto* t = static_cast<I_ValueTime*>(value.QueryInterface(kIID_I_ValueTime))) return t->get_DTFormat();
  if (auto* dt = static_cast<I_ValueDateTime*>(value.QueryInterface(kIID_I_ValueDateTime)))
    return dt->get_DTFormat();
  static const DTFormat kLocale = MakeLocaleDTFormat();
  return &kLocale;
}

namespace {

// The position of the n-th (1-based) separator, or -1.
long FindSeparator(const char* text, char sep, int n) {
  for (long i = 0; text[i]; ++i)
    if (text[i] == sep && --n == 0) return i;
  return -1;
}

template <typename W>
void Store(I_Value& target, W word) {
  if (target.get_ByteLength() != sizeof(W) || !target.begin()) return;
  std::memcpy(const_cast<char*>(target.begin()), &word, sizeof(W));
}
}  // namespace

void StorePayload(I_Value& target, int32_t word) {
  Store(target, word);
}
void StorePayload(I_Value& target, uint32_t word) {
  Store(target, word);
}
void StorePayload(I_Value& target, int64_t word) {
  Store(target, word);
}

void StoreText(I_Value& target, const char* text, int length) {
  // A TEXT target grows to the text; its characters so far are no limit.
  conversion::WriteAsciiText(target, text, length);
}

void CopyBytesAsText(const I_Value& source, size_t max, char* out) {
  const char* begin = source.begin();
  const char* end = source.end();
  size_t n = 0;
  if (begin && end > begin) {
    const size_t available = static_cast<size_t>(end - begin);
    for (; n < max && n < available && begin[n] != 0; ++n) out[n] = begin[n];
  }
  out[n] = 0;
}

std::string PatternText(const String& pattern) {
  std::string text;
  if (const char16_t* units = pattern.c_str()) {
    for (int i = 0, n = pattern.length(); i < n; ++i)
      text.push_back(units[i] < 0x80 ? static_cast<char>(units[i]) : '?');
  }
  return text;
}

int WidenText(const char* text, int n, char16_t* out) {
  for (int i = 0; i <= n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return n;
}

const DTFormat* ReadingFormat(const char* text, const DTFormat* format,
                              int (*check)(const char*, const DTFormat&), uint32_t errorCode,
                              String (*pattern)(const DTFormat*)) {
  if (check(text, *format) == 0) return format;
  if (const int isoError = check(text, IsoDTFormat()))
    throw xValueError(errorCode, std::string(text), std::to_string(isoError), PatternText(pattern(format)));
  return &IsoDTFormat();
}

long YearFieldLength(const char* text, const DTFormat& format, bool timeFollows) {
  const char sep = static_cast<char>(format.DateSep & 0xFF);
  switch (format.DateFormat) {
    case kMDY:
    case kDMY: {
      // Before a time the year runs from the date's second separator to the
      // blank the time follows: a time may hold the date's separator, or
      // blanks of its own.
      const long second = timeFollows ? FindSeparator(text, sep, 2) : -1;
      const char* last = second >= 0 ? text + second : std::strrchr(text, sep);
      const char* start = last ? last + 1 : text;
      const char* blank = timeFollows ? std::strchr(start, ' ') : nullptr;
      return blank ? static_cast<long>(blank - start) : static_cast<long>(std::strlen(start));
    }
    case kYMD:
    case kYDM:
      return std::max(FindSeparator(text, sep, 1), 0L);
    default: {
      const long first = FindSeparator(text, sep, 1);
      const long second = FindSeparator(text, sep, 2);
      return (first >= 0 && second >= 0) ? second - first - 1 : 0;
    }
  }
}

std::optional<DateEncoded> CheckedDate(const DateFields& fields, uint16_t yearLength,
                                       const DTFormat& format) {
  if (fields.year == 0 && fields.month == 0 && fields.day == 0) return DateEncoded{};
  if (fields.month < 1 || fields.month > 12 || fields.day < 1) return std::nullopt;
  int64_t year = fields.year;
  // The format's two-digit-year rule, summed in 64 bits: a century set near
  // the end of 32 bits must give a year out of range, not a wrapped one.
  if (yearLength <= 3 && format.CenturyBound != 0 && year >= 0 && year <= 99)
    year += format.CenturyBound < year ? format.Century1 : format.Century2;
  if (year < kLowestPackedYear || year > kHighestPackedYear) return std::nullopt;
  if (!IsCalendarDay(year, fields.month, fields.day)) return std::nullopt;
  return DateEncoded::Make(static_cast<int32_t>(year), fields.month, fields.day);
}

}  // namespace tqr
