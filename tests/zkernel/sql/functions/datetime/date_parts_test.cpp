// Date parts and names: each function over a table of dates and times (leap
// years, month ends, the ends of the day-number range, NULLs), the week
// functions under both week starts, and the part names of DATENAME and
// DATEPART.
#include "zkernel/sql/functions/datetime/date_parts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "datetime_nodes.h"
#include "support/error_of.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/values/date/calendar.h"

namespace tqr {
namespace date_parts_test {
namespace {

using test::DateNode;
using test::DateTimeNode;
using test::FormatDatabase;
using test::Prepared;
using test::Shown;
using test::Text;
using test::TimeNode;

using Maker = std::function<smart_ptr<I_ENode>(I_Database*, smart_ptr<I_ENode>)>;

template <class Node>
Maker Of() {
  return [](I_Database* database, smart_ptr<I_ENode> argument) -> smart_ptr<I_ENode> {
    return Prepared<Node>(database, {std::move(argument)});
  };
}

TEST(DateParts, EachFunctionOverDatesAndTimes) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* name;
    Maker make;
    smart_ptr<I_ENode> argument;
    std::string expected;
  };
  Case const cases[] = {
      {"second", Of<ENode_Func_Second>(), TimeNode(10, 20, 30, 500), "30"},
      {"minute", Of<ENode_Func_Minute>(), DateTimeNode(2024, 3, 15, 10, 20, 30), "20"},
      {"hour", Of<ENode_Func_Hour>(), Text("2024-03-15 23:01:02"), "23"},
      {"hour of a date", Of<ENode_Func_Hour>(), DateNode(2024, 3, 15), "0"},
      {"time_to_sec", Of<ENode_Func_Time_To_Sek>(), TimeNode(1, 0, 1, 999), "3601"},
      {"time_to_sec of the last second", Of<ENode_Func_Time_To_Sek>(), TimeNode(23, 59, 59), "86399"},
      {"day", Of<ENode_Func_DayOfMonth>(), DateNode(2024, 2, 29), "29"},
      {"month", Of<ENode_Func_Month>(), DateTimeNode(2023, 12, 31, 23, 59, 59), "12"},
      {"quarter of April", Of<ENode_Func_Quarter>(), DateNode(2024, 4, 30), "2"},
      {"quarter of March", Of<ENode_Func_Quarter>(), DateNode(2024, 3, 31), "1"},
      {"quarter of December", Of<ENode_Func_Quarter>(), DateNode(2024, 12, 1), "4"},
      {"year", Of<ENode_Func_Year>(), DateNode(1999, 1, 1), "1999"},
      {"year before year 1", Of<ENode_Func_Year>(), DateNode(-44, 3, 15), "-44"},
      {"year of a time", Of<ENode_Func_Year>(), TimeNode(10, 0, 0), "1900"},
      {"weekday of a Sunday", Of<ENode_Func_WeekDay>(), DateNode(2024, 3, 17), "1"},
      {"weekday of a Saturday", Of<ENode_Func_WeekDay>(), DateNode(2024, 3, 16), "7"},
      {"weekday of a leap day", Of<ENode_Func_WeekDay>(), DateNode(2000, 2, 29), "3"},
      {"dayofyear of a leap year's end", Of<ENode_Func_DayOfYear>(), DateNode(2024, 12, 31), "366"},
      {"dayofyear of another year's end", Of<ENode_Func_DayOfYear>(), DateNode(2023, 12, 31), "365"},
      {"dayofyear of March 1 in 1900", Of<ENode_Func_DayOfYear>(), DateNode(1900, 3, 1), "60"},
      {"dayname", Of<ENode_Func_DayName>(), DateNode(2024, 3, 17), "Sunday"},
      {"dayname of a text", Of<ENode_Func_DayName>(), Text("2024-03-20"), "Wednesday"},
      {"monthname", Of<ENode_Func_MonthName>(), DateNode(2024, 2, 1), "February"},
      {"monthname of December", Of<ENode_Func_MonthName>(), DateTimeNode(2024, 12, 31, 23), "December"},
      {"unparsable text", Of<ENode_Func_Month>(), Text("15.02.2024"), "NULL"},
      {"a NULL row", Of<ENode_Func_Month>(), test::Rows({test::NullLiteral(), DateNode(2024, 5, 1)}), "NULL"},
      {"a NULL name", Of<ENode_Func_DayName>(), test::Rows({test::NullLiteral(), DateNode(2024, 5, 1)}),
       "NULL"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node = c.make(database.get(), c.argument);
    EXPECT_EQ(Shown(*node, 1), c.expected);
  }
}

TEST(DateParts, ANullRowDoesNotStickToTheNext) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<I_ENode> rows = test::Rows({DateNode(2024, 5, 1), test::NullLiteral(), DateNode(2023, 7, 4)});
  smart_ptr<ENode_Func_MonthName> name = Prepared<ENode_Func_MonthName>(database.get(), {rows});
  smart_ptr<ENode_Func_WeekDay> weekday = Prepared<ENode_Func_WeekDay>(database.get(), {rows});
  std::vector<std::string> names;
  std::vector<std::string> weekdays;
  for (uint32_t record = 1; record <= 3; ++record) {
    names.push_back(Shown(*name, record));
    weekdays.push_back(Shown(*weekday, record));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"May", "NULL", "July"}));
  EXPECT_EQ(weekdays, (std::vector<std::string>{"4", "NULL", "3"}));
}

TEST(DateParts, SecondsBecomeATimeOfDayWithinOneDay) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    int64_t seconds;
    std::string expected;
  };
  Case const cases[] = {
      {0, "00:00:00.000"}, {3661, "01:01:01.000"}, {86399, "23:59:59.000"}, {86400, "NULL"}, {-1, "NULL"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.seconds);
    smart_ptr<ENode_Func_Sec_To_Time> node =
        Prepared<ENode_Func_Sec_To_Time>(database.get(), {test::Number(c.seconds)});
    EXPECT_EQ(Shown(*node), c.expected);
  }
  smart_ptr<ENode_Func_Sec_To_Time> text(new ENode_Func_Sec_To_Time());
  text->AddArgument(Text("10"));
  EXPECT_EQ(test::ErrorOf([&] { text->Preprocess(nullptr); }), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
}

TEST(DateParts, DayNumbersGoBothWays) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  auto toDays = [&](int32_t year, uint16_t month, uint16_t day) {
    smart_ptr<ENode_Func_To_Days> node =
        Prepared<ENode_Func_To_Days>(database.get(), {DateNode(year, month, day)});
    return node->get_LLong(0);
  };
  auto fromDays = [&](int64_t number) {
    smart_ptr<ENode_Func_From_Days> node =
        Prepared<ENode_Func_From_Days>(database.get(), {test::Number(number)});
    return Shown(*node);
  };
  EXPECT_EQ(toDays(2000, 3, 1), toDays(2000, 2, 29) + 1);
  EXPECT_EQ(toDays(2001, 1, 1), toDays(2000, 12, 31) + 1);
  EXPECT_EQ(toDays(2000, 1, 1), GetDaysCount(2000, 1, 1));
  struct Case {
    int32_t year;
    uint16_t month;
    uint16_t day;
  };
  Case const dates[] = {{2000, 1, 1},   {2000, 2, 29}, {2000, 3, 1}, {1900, 2, 28}, {1900, 3, 1},
                        {2024, 12, 31}, {2023, 2, 28}, {2100, 3, 1}, {1600, 2, 29}, {9999, 12, 31}};
  for (Case const& c : dates) {
    std::string const expected = test::ShowDate(DateEncoded::Make(c.year, c.month, c.day).encoded);
    SCOPED_TRACE(expected);
    EXPECT_EQ(fromDays(toDays(c.year, c.month, c.day)), expected);
  }
  // The ends of the accepted range.
  EXPECT_EQ(fromDays(365), "NULL");
  EXPECT_NE(fromDays(366), "NULL");
  EXPECT_NE(fromDays(3652499), "NULL");
  EXPECT_EQ(fromDays(3652500), "NULL");
  smart_ptr<ENode_Func_From_Days> text(new ENode_Func_From_Days());
  text->AddArgument(Text("730000"));
  EXPECT_EQ(test::ErrorOf([&] { text->Preprocess(nullptr); }), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
}

TEST(DateParts, WeeksStartAsTheDatabaseOrTheArgumentsSay) {
  smart_ptr<FormatDatabase> sunday(new FormatDatabase(kYMD, u'-', false));
  smart_ptr<FormatDatabase> monday(new FormatDatabase(kYMD, u'-', true));
  // 2024-01-07 is a Sunday, 2024-01-08 the Monday after it.
  struct Case {
    char const* name;
    FormatDatabase* database;
    std::vector<smart_ptr<I_ENode>> extra;
    int32_t day;
    std::string expected;
  };
  Case const cases[] = {
      {"Sunday weeks, Sunday", sunday.get(), {}, 7, "2"},
      {"Sunday weeks, Saturday before", sunday.get(), {}, 6, "1"},
      {"Monday weeks, Sunday", monday.get(), {}, 7, "1"},
      {"Monday weeks, Monday", monday.get(), {}, 8, "2"},
      {"argument Monday", sunday.get(), {test::Number(1)}, 7, "1"},
      {"argument Monday, Monday", sunday.get(), {test::Number(1)}, 8, "2"},
      {"a NULL first weekday reads as Sunday", monday.get(), {test::NullLiteral()}, 7, "2"},
      // With seven days in the first week, 2024 starts in the last week of 2023.
      {"seven days in the first week", sunday.get(), {test::Number(0), test::Number(7)}, 6, "53"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Func_Week> node(new ENode_Func_Week());
    node->AddArgument(DateNode(2024, 1, static_cast<uint16_t>(c.day)));
    for (smart_ptr<I_ENode> const& argument : c.extra) node->AddArgument(argument);
    Environment environment(smart_ptr<I_Database>(c.database), nullptr, nullptr);
    node->Preprocess(&environment);
    EXPECT_EQ(Shown(*node), c.expected);
  }
  // The weekday number does not follow the week start.
  smart_ptr<ENode_Func_WeekDay> weekday = Prepared<ENode_Func_WeekDay>(monday.get(), {DateNode(2024, 1, 7)});
  EXPECT_EQ(Shown(*weekday), "1");
  smart_ptr<ENode_Func_DayName> name = Prepared<ENode_Func_DayName>(monday.get(), {DateNode(2024, 1, 7)});
  EXPECT_EQ(Shown(*name), "Sunday");

  smart_ptr<ENode_Func_Week> seven(new ENode_Func_Week());
  seven->AddArgument(DateNode(2024, 1, 7));
  seven->AddArgument(test::Number(7));
  try {
    seven->Preprocess(nullptr);
    ADD_FAILURE() << "a first weekday of 7 was accepted";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
    EXPECT_EQ(test::Utf8Of(error.get_Param(1)), "Week");
    EXPECT_EQ(test::Utf8Of(error.get_Param(2)), "7");
  }
}

TEST(DateParts, DateNameAndDatePartPickAPartByItsName) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<I_ENode> const moment = DateTimeNode(2024, 2, 18, 13, 14, 15);
  struct Case {
    char const* part;
    std::string name;
    std::string number;
  };
  Case const cases[] = {
      {"second", "15", "15"},     {"minute", "14", "14"},    {"hour", "13", "13"}, {"day", "18", "18"},
      {"weekday", "Sunday", "1"}, {"dayofyear", "49", "49"}, {"week", "8", "8"},   {"quarter", "1", "1"},
      {"month", "February", "2"}, {"year", "2024", "2024"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.part);
    smart_ptr<ENode_Func_DateName> name =
        Prepared<ENode_Func_DateName>(database.get(), {moment, Text(c.part)});
    EXPECT_EQ(Shown(*name), c.name);
    smart_ptr<ENode_Func_DatePart> number =
        Prepared<ENode_Func_DatePart>(database.get(), {moment, Text(c.part)});
    EXPECT_EQ(Shown(*number), c.number);
    // The inner node describes itself as the catalogue's row of its class.
    ASSERT_NE(number->get_InnerNode(), nullptr);
    EXPECT_EQ(number->get_InnerNode()->get_Category(), kFuncCat_DateTime);
  }
  struct Refused {
    char const* name;
    smart_ptr<I_ENode> part;
  };
  Refused const refused[] = {
      {"upper case", Text("Month")},
      {"unknown", Text("fortnight")},
      {"not a literal", test::Rows({Text("month")})},
      {"NULL", test::NullLiteral()},
  };
  for (Refused const& r : refused) {
    SCOPED_TRACE(r.name);
    smart_ptr<ENode_Func_DatePart> node(new ENode_Func_DatePart());
    node->AddArgument(moment);
    node->AddArgument(r.part);
    try {
      node->Preprocess(nullptr);
      ADD_FAILURE() << "accepted";
    } catch (xMethodError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
      EXPECT_EQ(test::Utf8Of(error.get_Param(2)), "2");
    }
  }
}

// The nodes made for part names describe themselves as the catalogue's rows
// of their classes do.
TEST(DateParts, PartNodesAreDescribedAsTheirCatalogueRows) {
  struct Case {
    int32_t mode;
    char const* part;
    char const* className;
  };
  Case const cases[] = {
      {1, "second", "ENode_Func_Second"},       {1, "minute", "ENode_Func_Minute"},
      {1, "hour", "ENode_Func_Hour"},           {1, "day", "ENode_Func_DayOfMonth"},
      {0, "weekday", "ENode_Func_DayName"},     {1, "weekday", "ENode_Func_WeekDay"},
      {1, "dayofyear", "ENode_Func_DayOfYear"}, {1, "week", "ENode_Func_Week"},
      {1, "quarter", "ENode_Func_Quarter"},     {0, "month", "ENode_Func_MonthName"},
      {1, "month", "ENode_Func_Month"},         {1, "year", "ENode_Func_Year"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.className);
    smart_ptr<ENode_Func_DateTime> node = MakeDatePartNode(c.mode, DateNode(2024, 1, 1), String(c.part));
    ASSERT_TRUE(node);
    FuncInfo const made = node->get_Description();
    FuncInfo const row = DescribeBuiltinClass(c.className);
    EXPECT_EQ(made.mName, row.mName);
    EXPECT_EQ(test::Utf8Of(made.mHelp), test::Utf8Of(row.mHelp));
    EXPECT_EQ(test::Utf8Of(made.mParams), test::Utf8Of(row.mParams));
    EXPECT_EQ(made.mMinArgs, row.mMinArgs);
    EXPECT_EQ(made.mMaxArgs, row.mMaxArgs);
    EXPECT_EQ(made.mCategory, row.mCategory);
  }
  EXPECT_FALSE(MakeDatePartNode(1, DateNode(2024, 1, 1), String(u"Month")));
}

TEST(DateParts, ACopiedDateNameHasAnInnerNodeOfItsOwn) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_DateName> name =
      Prepared<ENode_Func_DateName>(database.get(), {DateNode(2024, 7, 4), Text("weekday")});
  smart_ptr<I_Node> copy = name->Clone();
  auto* cloned = dynamic_cast<ENode_Func_DateName*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  ASSERT_NE(cloned->get_InnerNode(), nullptr);
  EXPECT_NE(cloned->get_InnerNode(), name->get_InnerNode());
  name = nullptr;
  EXPECT_EQ(Shown(*cloned), "Thursday");
}

TEST(DateParts, DayNumbersInvertForEveryDayFromYear200To9999) {
  // Day numbers of years below 200 stand for other years (the two-digit rule).
  int64_t const first = GetDaysCount(200, 1, 1);
  int64_t const last = GetDaysCount(9999, 12, 31);
  for (int64_t number = first; number <= last; ++number) {
    DateParts const date = DateFromDayNumber(number);
    ASSERT_EQ(GetDaysCount(date.year, date.month, date.day), number)
        << date.year << "-" << date.month << "-" << date.day;
  }
}

}  // namespace
}  // namespace date_parts_test
}  // namespace tqr
