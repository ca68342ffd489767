#include "zshared/values/date/date_format_pattern.h"

#include <gtest/gtest.h>

#include "support/kernel_strings.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/date/date_format.h"

namespace tqr {
namespace date_format_pattern_test {
namespace {

TEST(DateFormatPattern, Patterns) {
  DTFormat f;
  f.DateSep = u'/';
  f.TimeSep = u':';
  struct Case {
    EDateFormat order;
    const char16_t* pattern;
  } cases[] = {
      {kMDY, u"MM/DD/YYYY"}, {kDMY, u"DD/MM/YYYY"}, {kYMD, u"YYYY/MM/DD"},
      {kMYD, u"MM/YYYY/DD"}, {kDYM, u"DD/YYYY/MM"}, {kYDM, u"YYYY/DD/MM"},
  };
  for (const Case& c : cases) {
    f.DateFormat = c.order;
    EXPECT_EQ(GetDateFormatA(&f), String(c.pattern));
  }
  f.DateFormat = kYDM;
  f.DateSep = u'-';
  EXPECT_EQ(GetDateFormatA(&f), String(u"YYYY-DD-MM"));
  f.DateFormat = static_cast<EDateFormat>(7);
  EXPECT_TRUE(GetDateFormatA(&f).isEmpty());

  DTFormat d;
  d.DateFormat = kDMY;
  d.DateSep = u'/';
  d.TimeSep = u':';
  EXPECT_EQ(GetTimeFormatA(&d), String(u"hh:mm:ss:ms"));
  EXPECT_EQ(GetDateTimeFormat(&d), String(u"DD/MM/YYYY hh:mm:ss:ms"));
}

}  // namespace
}  // namespace date_format_pattern_test
}  // namespace tqr
