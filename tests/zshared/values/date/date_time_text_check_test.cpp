#include "zshared/values/date/date_time_text_check.h"

#include <gtest/gtest.h>

namespace tqr {
namespace date_time_text_check_test {
namespace {

DTFormat Format(EDateFormat order, char16_t dateSep, char16_t timeSep = u':') {
  DTFormat f;
  f.DateFormat = order;
  f.DateSep = dateSep;
  f.TimeSep = timeSep;
  return f;
}

TEST(DateTextCheck, Shapes) {
  struct Case {
    EDateFormat order;
    char16_t sep;
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {kYMD, u'-', "2020-01-02", 0}, {kYMD, u'-', "2020-01-02T10:00", 11}, {kYMD, u'-', "2020-001-02", 8},
      {kYMD, u'-', "2020-01", 8},    {kYMD, u'-', "-44-3-15", 0},          {kYMD, u'-', "x020-01-02", 1},
      {kYMD, u'-', "", 1},           {kDMY, u'/', "31/12/1999", 0},        {kDMY, u'/', "31/12/-1999", 0},
      {kDMY, u'/', "-1/1/1", 0},     {kDMY, u'/', "31.12.1999", 3},        {kMDY, u'/', "1/2/", 5},
      {kMYD, u'.', "12.2024.31", 0}, {kDYM, u'.', "31.-2024.12", 0},       {kYDM, u'/', "2024/31/123", 11},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckDateText(c.text, Format(c.order, c.sep)), c.expected) << c.text;
  EXPECT_EQ(CheckDateText("2020-01-02", Format(static_cast<EDateFormat>(9), u'-')), -1);
}

TEST(TimeTextCheck, Shapes) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"10:30:15.250", 0},   {"10", 0},  {"9", 0},   {"9:30", 0},  {"9:30:15", 0}, {"9:30:15:1", 0},
      {"10:30:15.2500", 13}, {"100", 3}, {"10:", 4}, {"10-30", 3}, {"a", 1},       {"10:30:15.x", 10},
      {"10:30:15 ", 9},
  };
  const DTFormat f = Format(kYMD, u'-');
  for (const Case& c : cases) EXPECT_EQ(CheckTimeText(c.text, f), c.expected) << c.text;
}

TEST(DateTimeTextCheck, Shapes) {
  const DTFormat f = Format(kYMD, u'-');
  EXPECT_EQ(CheckDateTimeText(" 10:00", f), 1);
  EXPECT_EQ(CheckDateTimeText("2020-01-02", f), 0);
  EXPECT_EQ(CheckDateTimeText("2020-01-02 10:30:15.250", f), 0);
  EXPECT_EQ(CheckDateTimeText("2020-01-02 10:3x", f), 16);
  EXPECT_EQ(CheckDateTimeText("2020-01-02T10:00", f), 11);
  EXPECT_EQ(CheckDateTimeText("2020-1x-02 10:00", f), 7);
}

}  // namespace
}  // namespace date_time_text_check_test
}  // namespace tqr
