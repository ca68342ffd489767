// Random dates, times and date-times: every draw is a value the calendar
// has, between the bounds. Each draw is seeded from the clock, so a run of
// draws shows no spread that a test could ask for; that both bounds are
// reached is the range mapping's, tested beside it.
#include "zkernel/sql/functions/random/random_dates.h"

#include <gtest/gtest.h>

#include <string>

#include "../datetime/datetime_nodes.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zshared/values/date/calendar.h"

namespace tqr {
namespace {

using test::DateNode;
using test::DateTimeNode;
using test::FormatDatabase;
using test::Prepared;
using test::ShowDate;
using test::ShowDateTime;

int DaysInMonth(int32_t year, uint32_t month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool const leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

TEST(RandomDates, EveryDrawIsADayTheMonthHasWithinTheBounds) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mLow;
    smart_ptr<I_ENode> mHigh;
    char const* mFirst;  // the bounds as shown
    char const* mLast;
  };
  Case const cases[] = {
      {"over the end of a leap February", DateNode(2024, 2, 27), DateNode(2024, 3, 2), "2024-02-27",
       "2024-03-02"},
      {"over the end of February", DateNode(2023, 2, 27), DateNode(2023, 3, 2), "2023-02-27", "2023-03-02"},
      {"over the end of April", DateNode(2023, 4, 29), DateNode(2023, 5, 1), "2023-04-29", "2023-05-01"},
      {"one day", DateNode(2023, 1, 1), DateNode(2023, 1, 1), "2023-01-01", "2023-01-01"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Func_Rand_Date> node = Prepared<ENode_Func_Rand_Date>(database.get(), {c.mLow, c.mHigh});
    for (int draw = 0; draw < 400; ++draw) {
      DateEncoded const date{node->get_Long(0)};
      ASSERT_FALSE(node->get_IsNull());
      ASSERT_GE(date.month(), 1u);
      ASSERT_LE(date.month(), 12u);
      ASSERT_GE(date.day(), 1u);
      ASSERT_LE(static_cast<int>(date.day()), DaysInMonth(date.year(), date.month()))
          << ShowDate(date.encoded);
      std::string const shown = ShowDate(date.encoded);
      ASSERT_GE(shown, c.mFirst);
      ASSERT_LE(shown, c.mLast);
    }
  }
}

TEST(RandomDates, DateTimesStayBetweenTheirBounds) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_Rand_DateTime> node = Prepared<ENode_Func_Rand_DateTime>(
      database.get(), {DateTimeNode(2024, 2, 28, 23, 0), DateTimeNode(2024, 3, 1, 1, 0)});
  for (int draw = 0; draw < 400; ++draw) {
    std::string const shown = ShowDateTime(node->get_LLong(0));
    ASSERT_GE(shown, "2024-02-28 23:00:00.000");
    ASSERT_LE(shown, "2024-03-01 01:00:00.000");
  }
}

TEST(RandomDates, ReversedBoundsNameTheFunctionAndTheirCodes) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_Rand_Date> node =
      Prepared<ENode_Func_Rand_Date>(database.get(), {DateNode(2024, 3, 2), DateNode(2024, 3, 1)});
  try {
    node->get_Long(0);
    FAIL() << "no error";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
    EXPECT_EQ(test::Utf8Of(error.get_Param(1)), "Rand_Date");
    std::string const codes = std::to_string(DateEncoded::Make(2024, 3, 2).encoded) + ", " +
                              std::to_string(DateEncoded::Make(2024, 3, 1).encoded);
    EXPECT_EQ(test::Utf8Of(error.get_Param(2)), codes);
  }
}

}  // namespace
}  // namespace tqr
