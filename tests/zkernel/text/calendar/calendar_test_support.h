// Calendar tests run in a time zone of their choosing: ICU's default zone is
// set for the test and put back after it.
#pragma once

#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include <string>

#include "support/kernel_environment.h"
#include "zshared/values/date/date_time_encoding.h"

namespace tqr::test {

class StDefaultTimeZone {
 public:
  explicit StDefaultTimeZone(char16_t const* zone) {
    char16_t saved[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t const length = ucal_getDefaultTimeZone(saved, 128, &status);
    mSaved.assign(saved, static_cast<size_t>(U_SUCCESS(status) ? length : 0));
    status = U_ZERO_ERROR;
    ucal_setDefaultTimeZone(zone, &status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  ~StDefaultTimeZone() {
    UErrorCode status = U_ZERO_ERROR;
    if (!mSaved.empty()) ucal_setDefaultTimeZone(mSaved.c_str(), &status);
  }
  StDefaultTimeZone(StDefaultTimeZone const&) = delete;
  StDefaultTimeZone& operator=(StDefaultTimeZone const&) = delete;

 private:
  std::u16string mSaved;
};

inline int64_t At(int32_t year, uint32_t month, uint32_t day, uint32_t hour = 0, uint32_t minute = 0,
                  uint32_t second = 0, uint32_t millisecond = 0) {
  return DateTimeEncoded::Make(DateEncoded::Make(year, month, day),
                               TimeEncoded::Make(hour, minute, second, millisecond))
      .encoded;
}

inline std::string Show(int64_t packed) {
  if (packed == 0x7FFFFFFFFFFFFFFFll) return "never";
  DateTimeEncoded const v{packed};
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02u-%02u %02u:%02u:%02u.%03u", v.date().year(), v.date().month(),
                v.date().day(), v.time().hour(), v.time().minute(), v.time().second(),
                v.time().millisecond());
  return text;
}

}  // namespace tqr::test
