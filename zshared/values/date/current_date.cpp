#include "zshared/values/date/current_date.h"

#include <time.h>

#include <cmath>

#include "zshared/values/date/calendar.h"
#include "zshared/values/date/date_time_encoding.h"

namespace tqr {
namespace {

struct LocalNow {
  struct tm parts {};
  unsigned short millisecond = 0;
};

LocalNow ReadLocalNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalNow result;
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &result.parts);
  result.millisecond = static_cast<unsigned short>(now.tv_nsec / 1000000);
  return result;
}

}  // namespace

int64_t GetUnixTimeStamp() {
  LocalNow now = ReadLocalNow();
  double jd = GetJDate(now.parts.tm_year + 1900, now.parts.tm_mon + 1, now.parts.tm_mday, now.parts.tm_hour,
                       now.parts.tm_min, now.parts.tm_sec);
  return static_cast<int64_t>(std::trunc((jd - 2440587.5) * 86400.0 + 0.5));
}

void GetCurrentDate(int& year, unsigned short& month, unsigned short& day) {
  LocalNow now = ReadLocalNow();
  year = now.parts.tm_year + 1900;
  month = static_cast<unsigned short>(now.parts.tm_mon + 1);
  day = static_cast<unsigned short>(now.parts.tm_mday);
}

int GetCurrentDate() {
  int year;
  unsigned short month, day;
  GetCurrentDate(year, month, day);
  return DateEncoded::Make(year, month, day).encoded;
}

void GetCurrTime(unsigned short& hour, unsigned short& minute, unsigned short& second,
                 unsigned short& millisecond) {
  LocalNow now = ReadLocalNow();
  hour = static_cast<unsigned short>(now.parts.tm_hour);
  minute = static_cast<unsigned short>(now.parts.tm_min);
  second = static_cast<unsigned short>(now.parts.tm_sec);
  millisecond = now.millisecond;
}

void GetCurrentDateTime(int& year, unsigned short& month, unsigned short& day, unsigned short& hour,
                        unsigned short& minute, unsigned short& second, unsigned short& millisecond) {
  LocalNow now = ReadLocalNow();
  year = now.parts.tm_year + 1900;
  month = static_cast<unsigned short>(now.parts.tm_mon + 1);
  day = static_cast<unsigned short>(now.parts.tm_mday);
  hour = static_cast<unsigned short>(now.parts.tm_hour);
  minute = static_cast<unsigned short>(now.parts.tm_min);
  second = static_cast<unsigned short>(now.parts.tm_sec);
  millisecond = now.millisecond;
}

int64_t GetCurrentDateTime() {
  int year;
  unsigned short month, day, hour, minute, second, millisecond;
  GetCurrentDateTime(year, month, day, hour, minute, second, millisecond);
  return DateTimeEncoded::Make(DateEncoded::Make(year, month, day),
                               TimeEncoded::Make(hour, minute, second, millisecond))
      .encoded;
}

}  // namespace tqr
