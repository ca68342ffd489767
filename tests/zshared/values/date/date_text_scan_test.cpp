// The unchecked date scanner that date and date-time readers share: every
// order, the length of the year field (short years take the century rule),
// a trailing time, negative years, and texts that stop early.
#include <gtest/gtest.h>

#include "zshared/values/date/date_text.h"

namespace tqr {
namespace {

struct ScanCase {
  EDateFormat order;
  const char* text;
  int32_t year;
  uint32_t month, day;
  uint16_t yearLength;
};

DTFormat Format(EDateFormat order) {
  DTFormat format;
  format.DateFormat = order;
  return format;
}

TEST(DateTextScan, EveryOrderWithAndWithoutTime) {
  const ScanCase cases[] = {
      {kMDY, "12/31/2020", 2020, 12, 31, 4}, {kDMY, "31/12/20", 20, 12, 31, 2},
      {kYMD, "2020/12/31", 2020, 12, 31, 4}, {kYDM, "020/31/12", 20, 12, 31, 3},
      {kMYD, "12/2020/31", 2020, 12, 31, 4}, {kDYM, "31/7/12", 7, 12, 31, 1},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.text);
    const DTFormat format = Format(c.order);
    DateEncoded date;
    EXPECT_EQ(ScanDateText(c.text, format, date, nullptr), c.yearLength);
    EXPECT_EQ(date, DateEncoded::Make(c.year, c.month, c.day));

    const std::string withTime = std::string(c.text) + " 23:59:58:997";
    DateEncoded dated;
    TimeEncoded time;
    EXPECT_EQ(ScanDateText(withTime.c_str(), format, dated, &time), c.yearLength);
    EXPECT_EQ(dated, date);
    EXPECT_EQ(time, TimeEncoded::Make(23, 59, 58, 997));
  }
}

TEST(DateTextScan, NegativeYearsAndEarlyStops) {
  const DTFormat dmy = Format(kDMY);
  DateEncoded date;
  TimeEncoded time;
  EXPECT_EQ(ScanDateText("-02/01/0005 03:04", dmy, date, &time), 4);
  EXPECT_EQ(date, DateEncoded::Make(-5, 1, 2));
  EXPECT_EQ(time, TimeEncoded::Make(3, 4, 0, 0));

  // No year: the fields read so far stand and no time is looked for; the
  // year field is taken to follow the last separator.
  EXPECT_EQ(ScanDateText("02/01", dmy, date, &time), 2);
  EXPECT_EQ(date, DateEncoded::Make(0, 1, 2));
  EXPECT_EQ(time, TimeEncoded{});

  DTFormat unknown = dmy;
  unknown.DateFormat = static_cast<EDateFormat>(99);
  EXPECT_EQ(ScanDateText("02/01/2000 01:02", unknown, date, &time), 2);
  EXPECT_EQ(date, DateEncoded{});
  EXPECT_EQ(time, TimeEncoded{});
}

}  // namespace
}  // namespace tqr
