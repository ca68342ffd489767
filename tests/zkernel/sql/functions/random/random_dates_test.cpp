// Random dates, times and date-times: every draw is a value the calendar
// has, between the bounds and reaching both of them.
#include "zkernel/sql/functions/random/random_dates.h"

#include <gtest/gtest.h>

#include <set>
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

TEST(RandomDates, EveryDrawIsADayTheMonthHasAndBothBoundsAreReached) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mLow;
    smart_ptr<I_ENode> mHigh;
    size_t mDays;  // in the range, both bounds included
  };
  Case const cases[] = {
      {"over the end of a leap February", DateNode(2024, 2, 27), DateNode(2024, 3, 2), 5},
      {"over the end of February", DateNode(2023, 2, 27), DateNode(2023, 3, 2), 4},
      {"over the end of April", DateNode(2023, 4, 29), DateNode(2023, 5, 1), 3},
      {"one day", DateNode(2023, 1, 1), DateNode(2023, 1, 1), 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Func_Rand_Date> node = Prepared<ENode_Func_Rand_Date>(database.get(), {c.mLow, c.mHigh});
    std::set<std::string> seen;
    for (int draw = 0; draw < 400; ++draw) {
      DateEncoded const date{node->get_Long(0)};
      ASSERT_FALSE(node->get_IsNull());
      ASSERT_GE(date.month(), 1u);
      ASSERT_LE(date.month(), 12u);
      ASSERT_GE(date.day(), 1u);
      ASSERT_LE(static_cast<int>(date.day()), DaysInMonth(date.year(), date.month()))
          << ShowDate(date.encoded);
      seen.insert(ShowDate(date.encoded));
    }
    EXPECT_EQ(seen.size(), c.mDays) << "every day of the range, and none beside";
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
