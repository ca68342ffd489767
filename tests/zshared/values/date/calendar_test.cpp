#include "zshared/values/date/calendar.h"

#include <gtest/gtest.h>

#include "zshared/values/date/date_format.h"

namespace tqr {
namespace calendar_test {
namespace {

long long DT(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s, unsigned ms = 0) {
  return DateTimeEncoded::Make(DateEncoded::Make(y, mo, d), TimeEncoded::Make(h, mi, s, ms)).encoded;
}

TEST(DateTimeEncoding, FieldsRoundTripAndOrderChronologically) {
  DateEncoded d = DateEncoded::Make(-44, 3, 15);
  EXPECT_EQ(d.year(), -44);
  EXPECT_EQ(d.month(), 3u);
  EXPECT_EQ(d.day(), 15u);
  EXPECT_LT(d.encoded, DateEncoded::Make(1, 1, 1).encoded);
  EXPECT_LT(DateEncoded::Make(2024, 2, 29).encoded, DateEncoded::Make(2024, 3, 1).encoded);

  TimeEncoded t = TimeEncoded::Make(23, 59, 58, 999);
  EXPECT_EQ(t.hour(), 23u);
  EXPECT_EQ(t.minute(), 59u);
  EXPECT_EQ(t.second(), 58u);
  EXPECT_EQ(t.millisecond(), 999u);

  DateTimeEncoded dt{DT(-1, 12, 31, 23, 0, 0)};
  EXPECT_EQ(dt.date().year(), -1);
  EXPECT_EQ(dt.time().hour(), 23u);
  EXPECT_LT(dt.encoded, DT(0, 1, 1, 0, 0, 0));
}

TEST(Calendar, DaysCountCompletesShortYears) {
  EXPECT_EQ(GetDaysCount(99, 12, 31), GetDaysCount(1999, 12, 31));
  EXPECT_EQ(GetDaysCount(5, 1, 1), GetDaysCount(2005, 1, 1));
  EXPECT_EQ(GetDaysCount(70, 1, 1), GetDaysCount(1970, 1, 1));
  EXPECT_EQ(GetDaysCount(69, 1, 1), GetDaysCount(2069, 1, 1));
}

TEST(Calendar, DaysCountIsConsecutiveAcrossMonthAndYearEnds) {
  struct Step {
    int y;
    unsigned short m, d;
    int y2;
    unsigned short m2, d2;
  };
  const Step steps[] = {
      {2023, 2, 28, 2023, 3, 1}, {2024, 2, 28, 2024, 2, 29}, {2024, 2, 29, 2024, 3, 1},
      {1900, 2, 28, 1900, 3, 1}, {2000, 2, 29, 2000, 3, 1},  {2023, 12, 31, 2024, 1, 1},
      {2024, 4, 30, 2024, 5, 1}, {1999, 12, 31, 2000, 1, 1},
  };
  for (const Step& s : steps)
    EXPECT_EQ(GetDaysCount(s.y, s.m, s.d) + 1, GetDaysCount(s.y2, s.m2, s.d2))
        << s.y << "-" << s.m << "-" << s.d;
  // A whole leap year and a whole common year.
  EXPECT_EQ(GetDaysCount(2025, 1, 1) - GetDaysCount(2024, 1, 1), 366);
  EXPECT_EQ(GetDaysCount(2026, 1, 1) - GetDaysCount(2025, 1, 1), 365);
}

// Every day of the calendar from 401 BC (the year -400, a leap year) to the
// year 401 follows the one before it, also where the years turn negative.
TEST(Calendar, DayNumberIsConsecutiveOnEveryDayAroundTheYearOne) {
  int expected = GetDayNumber(-400, 1, 1);
  for (int year = -400; year <= 401; ++year) {
    for (unsigned short month = 1; month <= 12; ++month) {
      for (unsigned short day = 1; IsCalendarDay(year, month, day); ++day) {
        ASSERT_EQ(GetDayNumber(year, month, day), expected) << year << "-" << month << "-" << day;
        ++expected;
      }
    }
  }
  EXPECT_EQ(GetDayNumber(1, 1, 1), 366);
  EXPECT_EQ(GetDayNumber(1999, 12, 31), GetDaysCount(1999, 12, 31));
}

// The date of a day number is the one whose count it is, on every day around
// the year 1 and in the first and last years a packed date holds.
TEST(Calendar, DateOfDayNumberInvertsTheCount) {
  auto check = [](int64_t year, unsigned short month, unsigned short day) {
    int64_t foundYear = 0;
    unsigned short foundMonth = 0;
    unsigned short foundDay = 0;
    DateOfDayNumber(CountDays(year, month, day), foundYear, foundMonth, foundDay);
    return foundYear == year && foundMonth == month && foundDay == day;
  };
  for (int64_t year : {int64_t{-4194304}, int64_t{-401}, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{400},
                       int64_t{4194303}, int64_t{2147483647}}) {
    for (unsigned short month = 1; month <= 12; ++month) {
      for (unsigned short day = 1; IsCalendarDay(year, month, day); ++day)
        ASSERT_TRUE(check(year, month, day)) << year << "-" << month << "-" << day;
    }
  }
  EXPECT_EQ(CountDays(2147483647, 1, 1) - CountDays(2147483646, 12, 31), 1);
}

TEST(Calendar, CalendarDaysFollowTheGregorianLeapYears) {
  struct Case {
    int64_t year;
    uint16_t month, day;
    bool possible;
  };
  const Case cases[] = {
      {2024, 2, 29, true},
      {2023, 2, 29, false},
      {1900, 2, 29, false},
      {2000, 2, 29, true},
      {-4, 2, 29, true},
      {-1, 2, 29, false},
      {0, 2, 29, true},
      {2024, 4, 31, false},
      {2024, 12, 31, true},
      {2024, 13, 1, false},
      {2024, 0, 1, false},
      {2024, 1, 0, false},
      {int64_t{1} << 40, 2, 29, true},
      {(int64_t{1} << 40) + 1, 2, 29, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsCalendarDay(c.year, c.month, c.day), c.possible) << c.year << "-" << c.month << "-" << c.day;
}

TEST(Calendar, DateTimeDifference) {
  EXPECT_EQ(GetDateTimeDifference(DT(2024, 3, 1, 0, 0, 0), DT(2024, 2, 28, 23, 59, 59)), 86401);
  EXPECT_EQ(GetDateTimeDifference(DT(2024, 3, 1, 0, 0, 0, 999), DT(2024, 2, 28, 23, 59, 59, 1)), 86401);
  EXPECT_EQ(GetDateTimeDifference(DT(2024, 2, 28, 23, 59, 59), DT(2024, 3, 1, 0, 0, 0)), -86401);
  // Past the 68 years that 32 bits of seconds can hold.
  long long century = GetDateTimeDifference(DT(2100, 1, 1, 0, 0, 0), DT(1900, 1, 1, 0, 0, 0));
  EXPECT_EQ(century, (static_cast<long long>(GetDaysCount(2100, 1, 1)) - GetDaysCount(1900, 1, 1)) * 86400);
  EXPECT_EQ(century, 6311433600LL);
  EXPECT_EQ(GetDateTimeDifference(DT(1900, 1, 1, 0, 0, 0), DT(2100, 1, 1, 0, 0, 0)), -6311433600LL);
}

TEST(Calendar, JulianDate) {
  EXPECT_DOUBLE_EQ(GetJDate(2000, 1, 1, 12, 0, 0), 2451545.0);
  EXPECT_DOUBLE_EQ(GetJDate(1970, 1, 1, 0, 0, 0), 2440587.5);
}

TEST(Calendar, GetDateReadsFixedForm) {
  DateEncoded d = GetDate("2024-07-09");
  EXPECT_EQ(d, DateEncoded::Make(2024, 7, 9));
  EXPECT_EQ(GetDate("2024/7x/1"), DateEncoded::Make(2024, 7, 1));
  EXPECT_EQ(GetDate("2024-07-"), DateEncoded::Make(2024, 7, 0));
  EXPECT_EQ(GetDate("20"), DateEncoded::Make(20, 0, 0));  // short text: parts past its end read as 0
  DateEncoded build = GetBuildDate();
  EXPECT_GE(build.year(), 2024);
  EXPECT_TRUE(CheckDateValueLimits(build));
}

TEST(Calendar, ValueLimits) {
  EXPECT_TRUE(CheckDateValueLimits(DateEncoded{0}));
  EXPECT_TRUE(CheckDateValueLimits(DateEncoded::Make(2023, 2, 31)));
  EXPECT_FALSE(CheckDateValueLimits(DateEncoded::Make(2023, 13, 1)));
  EXPECT_FALSE(CheckDateValueLimits(DateEncoded::Make(2023, 1, 0)));

  EXPECT_TRUE(CheckTimeValueLimits(TimeEncoded{0}));
  EXPECT_TRUE(CheckTimeValueLimits(TimeEncoded::Make(24, 59, 59, 999)));
  EXPECT_FALSE(CheckTimeValueLimits(TimeEncoded::Make(25, 0, 0, 0)));
  EXPECT_FALSE(CheckTimeValueLimits(TimeEncoded::Make(1, 0, 0, 1000)));
  EXPECT_FALSE(CheckTimeValueLimits(TimeEncoded::Make(1, 60, 0, 0)));
}

TEST(DateFormat, CenturyRule) {
  DTFormat f;
  struct Case {
    int in, out;
  } cases[] = {{20, 2020}, {21, 1921}, {0, 2000}, {99, 1999}, {100, 100}, {-5, -5}};
  for (const Case& c : cases) {
    int y = c.in;
    f.AdjustCentury(y);
    EXPECT_EQ(y, c.out) << c.in;
  }
  f.CenturyBound = 0;
  int y = 5;
  f.AdjustCentury(y);
  EXPECT_EQ(y, 5);
}

TEST(DateFormat, LocaleRecordKeepsCenturyDefaults) {
  DTFormat f = MakeLocaleDTFormat();
  EXPECT_EQ(f.CenturyBound, 20);
  EXPECT_EQ(f.Century1, 1900);
  EXPECT_EQ(f.Century2, 2000);
  EXPECT_GE(f.DateFormat, kMDY);
  EXPECT_LE(f.DateFormat, kYDM);
  DTFormat iso = MakeIsoDTFormat();
  EXPECT_EQ(iso.DateFormat, kYMD);
  EXPECT_EQ(iso.DateSep, u'-');
}

}  // namespace
}  // namespace calendar_test
}  // namespace tqr
