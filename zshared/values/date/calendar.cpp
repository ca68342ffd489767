#include "zshared/values/date/calendar.h"

#include <cmath>
#include <cstring>

namespace tqr {
namespace {

// Reads up to `width` decimal digits of text[from..], stopping at a non-digit
// or the end of the text.
int ReadDigits(const char* text, size_t length, size_t from, size_t width) {
  int value = 0;
  for (size_t i = from; i < from + width && i < length; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

constexpr int MonthOfBuild(const char* date) {
  // The compiler's date reads "Mmm dd yyyy".
  constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  for (int m = 0; m < 12; ++m)
    if (date[0] == kMonths[m * 3] && date[1] == kMonths[m * 3 + 1] && date[2] == kMonths[m * 3 + 2])
      return m + 1;
  return 0;
}

struct BuildDateText {
  char text[11];
  constexpr BuildDateText() : text{} {
    constexpr const char* date = __DATE__;
    int month = MonthOfBuild(date);
    text[0] = date[7];
    text[1] = date[8];
    text[2] = date[9];
    text[3] = date[10];
    text[4] = '-';
    text[5] = static_cast<char>('0' + month / 10);
    text[6] = static_cast<char>('0' + month % 10);
    text[7] = '-';
    text[8] = date[4] == ' ' ? '0' : date[4];
    text[9] = date[5];
    text[10] = 0;
  }
};

}  // namespace

double GetJDate(int year, int month, int day, int hour, int minute, int second) {
  // In 64 bits: a year read from text may stand anywhere in the int range.
  int64_t y = year;
  int64_t m = month;
  if (m == 1 || m == 2) {
    y -= 1;
    m += 12;
  }
  int64_t const a = y / 100;
  int64_t const b = 2 - a + a / 4;
  double const jd = static_cast<double>(day + b) + std::trunc(365.25 * static_cast<double>(y + 4716)) +
                    std::trunc(30.6001 * static_cast<double>(m + 1)) - 1524.5;
  return jd + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

int GetDaysCount(int year, unsigned short month, unsigned short day) {
  int64_t y = year;
  if (y < 200) y = (y + 1900 >= 1970) ? y + 1900 : y + 2000;
  return GetDayNumber(static_cast<int>(y), month, day);
}

int GetDayNumber(int year, unsigned short month, unsigned short day) {
  // The count of a year beyond the packed dates' range passes on as its low
  // 32 bits.
  return static_cast<int>(CountDays(year, month, day));
}

int64_t CountDays(int64_t year, unsigned short month, unsigned short day) {
  // The leap days are counted with divisions rounded down, so that they fall
  // in the years of the calendar before the year 1 too (-4 is a leap year,
  // -1 is not).
  auto const floorDiv = [](int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); };
  int64_t y = year;
  int64_t const m = month;
  int64_t n = day + 31 * m - 31 + 365 * y;
  if (m <= 2)
    y -= 1;
  else
    n -= (4 * m + 23) / 10;
  return n + floorDiv(y, 4) - floorDiv((floorDiv(y, 100) + 1) * 3, 4);
}

void DateOfDayNumber(int64_t dayNumber, int64_t& year, unsigned short& month, unsigned short& day) {
  // Counted in eras of 400 years (146097 days) from 0000-03-01, day 60, so
  // that the leap day ends each year of the count.
  constexpr int64_t kEraDays = 146097;
  int64_t const fromMarch = dayNumber - 60;
  int64_t const era = (fromMarch >= 0 ? fromMarch : fromMarch - (kEraDays - 1)) / kEraDays;
  int64_t const dayOfEra = fromMarch - era * kEraDays;
  int64_t const yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t const dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t const monthFromMarch = (5 * dayOfYear + 2) / 153;
  day = static_cast<unsigned short>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  month = static_cast<unsigned short>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

long long GetDateTimeDifference(long long dt1, long long dt2) {
  DateTimeEncoded a{dt1}, b{dt2};
  auto days = [](DateEncoded d) {
    return static_cast<long long>(
        GetDaysCount(d.year(), static_cast<unsigned short>(d.month()), static_cast<unsigned short>(d.day())));
  };
  long long diff = days(a.date()) - days(b.date());
  TimeEncoded ta = a.time(), tb = b.time();
  diff = diff * 24 + static_cast<long long>(ta.hour()) - static_cast<long long>(tb.hour());
  diff = diff * 60 + static_cast<long long>(ta.minute()) - static_cast<long long>(tb.minute());
  diff = diff * 60 + static_cast<long long>(ta.second()) - static_cast<long long>(tb.second());
  return diff;
}

DateEncoded GetDate(const char* text) {
  if (text == nullptr) return {};
  size_t length = strnlen(text, 10);
  int16_t year = static_cast<int16_t>(ReadDigits(text, length, 0, 4));
  int month = ReadDigits(text, length, 5, 2);
  int day = ReadDigits(text, length, 8, 2);
  return DateEncoded::Make(year, static_cast<uint32_t>(month), static_cast<uint32_t>(day));
}

DateEncoded GetBuildDate() {
  static constexpr BuildDateText kBuildDate{};
  return GetDate(kBuildDate.text);
}

bool IsCalendarDay(int64_t year, uint16_t month, uint16_t day) {
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr uint16_t kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool const leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool CheckDateValueLimits(const DateEncoded& date) {
  if (date.encoded == 0) return true;
  return date.month() >= 1 && date.month() <= 12 && date.day() != 0;
}

bool CheckTimeValueLimits(const TimeEncoded& time) {
  if (time.encoded == 0) return true;
  return time.hour() <= 24 && time.minute() <= 59 && time.second() <= 59 && time.millisecond() <= 999;
}

}  // namespace tqr
