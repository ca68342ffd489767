#include "zshared/values/date/current_date.h"

#include <gtest/gtest.h>

#include "zshared/foundation/system/clocks.h"
#include "zshared/values/date/date_time_encoding.h"

namespace tqr {
namespace current_date_test {
namespace {

TEST(Clocks, StampsAgreeWithTheWallClock) {
  uint64_t micro = GetUnixTime_Microseconds();
  uint64_t magic = GetMagicTimeStamp();
  uint64_t later = GetMagicTimeStamp();
  EXPECT_LE(magic, later);
  // Same origin and the 100 ns unit: within seconds of each other, even on a loaded machine.
  EXPECT_LT((magic > micro * 10 ? magic - micro * 10 : micro * 10 - magic), 100'000'000u);
  uint64_t a = GetTimeStamp_Milliseconds();
  EXPECT_LE(a, GetTimeStamp_Milliseconds());
}

TEST(Clocks, PackedCurrentDateMatchesItsParts) {
  int year;
  unsigned short month, day;
  GetCurrentDate(year, month, day);
  DateEncoded packed{GetCurrentDate()};
  if (packed.day() == day) {  // not across midnight
    EXPECT_EQ(packed, DateEncoded::Make(year, month, day));
  }
  DateTimeEncoded now{GetCurrentDateTime()};
  EXPECT_GE(now.date().year(), 2024);
  EXPECT_GE(now.date().month(), 1u);
  EXPECT_LE(now.time().hour(), 23u);
  EXPECT_LE(now.time().millisecond(), 999u);
}

}  // namespace
}  // namespace current_date_test
}  // namespace tqr
