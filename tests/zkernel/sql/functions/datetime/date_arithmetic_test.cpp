// Date arithmetic and rounding: DATEADD over month ends, leap days, negative
// deltas, the end of the year range and a daylight-saving change; DATEDIFF's
// units and signs; DATEROUND, DATETRUNC and DATETRUNC2 for every part.
#include "zkernel/sql/functions/datetime/date_arithmetic.h"

#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include <string>
#include <vector>

#include "datetime_nodes.h"
#include "support/error_of.h"
#include "zkernel/sql/functions/builtin_functions.h"

namespace tqr {
namespace date_arithmetic_test {
namespace {

using test::DateNode;
using test::DateTimeNode;
using test::FormatDatabase;
using test::Prepared;
using test::Shown;
using test::Text;

// The refusal's position, "" when nothing was refused.
template <class F>
std::string RefusedPosition(F&& action) {
  try {
    action();
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
    return test::Utf8Of(error.get_Param(2));
  }
  return "";
}

template <class Node>
void PreprocessWith(Node& node, I_Database* database, std::vector<smart_ptr<I_ENode>> const& arguments) {
  for (smart_ptr<I_ENode> const& argument : arguments) node.AddArgument(argument);
  Environment environment(smart_ptr<I_Database>(database), nullptr, nullptr);
  node.Preprocess(&environment);
}

// ICU's default time zone for one test; the calendars the nodes open at
// preprocessing take it.
class DefaultZone {
 public:
  explicit DefaultZone(char16_t const* zone) {
    UErrorCode status = U_ZERO_ERROR;
    mPrevious.resize(128);
    int32_t const length = ucal_getDefaultTimeZone(mPrevious.data(), 128, &status);
    mPrevious.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    status = U_ZERO_ERROR;
    ucal_setDefaultTimeZone(zone, &status);
    EXPECT_TRUE(U_SUCCESS(status));
  }
  ~DefaultZone() {
    if (mPrevious.empty()) return;
    mPrevious.push_back(u'\0');
    UErrorCode status = U_ZERO_ERROR;
    ucal_setDefaultTimeZone(mPrevious.data(), &status);
  }
  DefaultZone(DefaultZone const&) = delete;
  DefaultZone& operator=(DefaultZone const&) = delete;

 private:
  std::u16string mPrevious;
};

TEST(DateAdd, AddsUnitsOfAPart) {
  DefaultZone const utc(u"UTC");
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* name;
    smart_ptr<I_ENode> date;
    char const* part;
    smart_ptr<I_ENode> delta;
    std::string expected;
  };
  Case const cases[] = {
      {"a month from January 31", DateTimeNode(2024, 1, 31), "month", test::Number(1),
       "2024-02-29 00:00:00.000"},
      {"a month in a common year", DateTimeNode(2023, 1, 31), "month", test::Number(1),
       "2023-02-28 00:00:00.000"},
      {"a year from a leap day", DateNode(2024, 2, 29), "year", test::Number(1), "2025-02-28 00:00:00.000"},
      {"a quarter keeps the millisecond", DateTimeNode(2024, 3, 15, 10, 20, 30, 400), "quarter",
       test::Number(1), "2024-06-15 10:20:30.400"},
      {"a weekday is a day", DateNode(2024, 2, 28), "weekday", test::Number(1), "2024-02-29 00:00:00.000"},
      {"a day of the year is a day", DateNode(2023, 12, 31), "dayofyear", test::Number(1),
       "2024-01-01 00:00:00.000"},
      {"two weeks", DateNode(2024, 2, 20), "week", test::Number(2), "2024-03-05 00:00:00.000"},
      {"back 25 hours", DateTimeNode(2024, 3, 1, 0, 30), "hour", test::Number(-25),
       "2024-02-28 23:30:00.000"},
      {"back a second over the year", DateTimeNode(2024, 1, 1), "second", test::Number(-1),
       "2023-12-31 23:59:59.000"},
      {"90 minutes", DateTimeNode(2024, 1, 1, 23, 0), "minute", test::Number(90), "2024-01-02 00:30:00.000"},
      {"back a quarter over the year", DateNode(2024, 2, 29), "quarter", test::Number(-1),
       "2023-11-29 00:00:00.000"},
      {"a text date", Text("2024-01-31 08:00:00"), "day", test::Number(1), "2024-02-01 08:00:00.000"},
      {"a NULL delta", DateNode(2024, 1, 1), "day", test::Rows({test::Number(1), test::NullLiteral()}),
       "NULL"},
      {"past the last packed year", DateNode(4194303, 12, 31), "year", test::Number(1), "NULL"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Func_Period_Add> node =
        Prepared<ENode_Func_Period_Add>(database.get(), {c.date, Text(c.part), c.delta});
    // Record 2 is the NULL row of a varying delta; the others give the same each time.
    EXPECT_EQ(Shown(*node, c.expected == "NULL" ? 2 : 1), c.expected);
  }
}

// Zone-less values know no daylight saving: the default zone's clock change
// neither skips nor repeats an hour of them.
TEST(DateAdd, ZoneLessValuesIgnoreTheDefaultZonesDaylightSavingChange) {
  DefaultZone const berlin(u"Europe/Berlin");
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  // 02:00 to 03:00 of 2024-03-31 does not exist on Berlin's clocks.
  struct Case {
    char const* name;
    smart_ptr<I_ENode> date;
    char const* part;
    int64_t delta;
    std::string expected;
  };
  Case const cases[] = {
      {"an hour into the gap", DateTimeNode(2024, 3, 31, 1, 30), "hour", 1, "2024-03-31 02:30:00.000"},
      {"no change inside the gap", DateTimeNode(2024, 3, 31, 2, 30), "second", 0, "2024-03-31 02:30:00.000"},
      {"a day onto the change", DateTimeNode(2024, 3, 30, 12, 0), "day", 1, "2024-03-31 12:00:00.000"},
      {"an hour through the repeated hour", DateTimeNode(2024, 10, 27, 2, 30), "hour", 1,
       "2024-10-27 03:30:00.000"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Func_Period_Add> node =
        Prepared<ENode_Func_Period_Add>(database.get(), {c.date, Text(c.part), test::Number(c.delta)});
    EXPECT_EQ(Shown(*node), c.expected);
  }
}

TEST(DateAdd, RefusesAPartThatIsNoLiteralOrADeltaThatIsNoInteger) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* name;
    smart_ptr<I_ENode> part;
    smart_ptr<I_ENode> delta;
    std::string position;
  };
  Case const cases[] = {
      {"unknown part", Text("fortnight"), test::Number(1), "2"},
      {"upper case", Text("Day"), test::Number(1), "2"},
      {"varying part", test::Rows({Text("day")}), test::Number(1), "2"},
      {"NULL part", test::NullLiteral(), test::Number(1), "2"},
      {"text delta", Text("day"), Text("1"), "3"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Func_Period_Add> node(new ENode_Func_Period_Add());
    EXPECT_EQ(RefusedPosition([&] {
                PreprocessWith(*node, database.get(), {DateNode(2024, 1, 1), c.part, c.delta});
              }),
              c.position);
  }
}

TEST(DateDiff, CountsTheFirstMinusTheSecondInAUnit) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* name;
    smart_ptr<I_ENode> start;
    smart_ptr<I_ENode> end;
    char const* unit;
    std::string expected;
  };
  Case const cases[] = {
      {"a day", DateNode(2024, 1, 2), DateNode(2024, 1, 1), "day", "1"},
      {"a day back", DateNode(2024, 1, 1), DateNode(2024, 1, 2), "day", "-1"},
      {"over a leap day", DateNode(2024, 3, 1), DateNode(2024, 2, 28), "day", "2"},
      {"weekday counts days", DateNode(2024, 3, 1), DateNode(2023, 3, 1), "weekday", "366"},
      {"61 seconds", DateTimeNode(2024, 1, 1, 0, 1, 1), DateTimeNode(2024, 1, 1), "second", "61"},
      {"61 seconds are 2 minutes", DateTimeNode(2024, 1, 1, 0, 1, 1), DateTimeNode(2024, 1, 1), "minute",
       "2"},
      {"-61 seconds are -2 minutes", DateTimeNode(2024, 1, 1), DateTimeNode(2024, 1, 1, 0, 1, 1), "minute",
       "-2"},
      {"a whole hour", DateTimeNode(2024, 1, 1, 1), DateTimeNode(2024, 1, 1), "hour", "1"},
      {"hours over midnight", DateTimeNode(2024, 1, 2, 0, 30), DateTimeNode(2024, 1, 1, 23, 0), "hour", "2"},
      {"eight days are 2 weeks", DateNode(2024, 1, 9), DateNode(2024, 1, 1), "week", "2"},
      {"quarters", DateNode(2024, 5, 1), DateNode(2023, 12, 31), "quarter", "2"},
      {"months", DateNode(2024, 3, 31), DateNode(2024, 2, 29), "month", "1"},
      {"months back", DateNode(2023, 1, 1), DateNode(2024, 3, 1), "month", "-14"},
      {"years", DateNode(2024, 1, 1), DateNode(2023, 12, 31), "year", "1"},
      {"text and date", Text("2024-03-01"), DateNode(2024, 2, 1), "day", "29"},
      {"a NULL start", test::Rows({DateNode(2024, 1, 1), test::NullLiteral()}), DateNode(2024, 1, 1), "day",
       "NULL"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Func_Period_Diff> node =
        Prepared<ENode_Func_Period_Diff>(database.get(), {c.start, c.end, Text(c.unit)});
    EXPECT_EQ(Shown(*node, c.expected == "NULL" ? 2 : 1), c.expected);
    EXPECT_EQ(static_cast<int64_t>(node->get_Long(c.expected == "NULL" ? 2 : 1)),
              c.expected == "NULL" ? 0 : std::stoll(c.expected));
  }
  for (char const* unit : {"Day", "fortnight"}) {
    SCOPED_TRACE(unit);
    smart_ptr<ENode_Func_Period_Diff> node(new ENode_Func_Period_Diff());
    EXPECT_EQ(
        RefusedPosition([&] {
          PreprocessWith(*node, database.get(), {DateNode(2024, 1, 1), DateNode(2024, 1, 1), Text(unit)});
        }),
        "3");
  }
}

TEST(DateDiff, ACopyHasInnerNodesOfItsOwn) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_Period_Diff> node = Prepared<ENode_Func_Period_Diff>(
      database.get(), {DateNode(2024, 3, 1), DateNode(2024, 1, 1), Text("month")});
  smart_ptr<I_Node> copy = node->Clone();
  node = nullptr;
  auto* cloned = dynamic_cast<ENode_Func_Period_Diff*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(Shown(*cloned), "2");
}

struct RoundCase {
  char const* part;
  std::string trunc;
  std::string round;
};

TEST(DateRound, MovesToTheBoundaryOfEachPart) {
  DefaultZone const utc(u"UTC");
  smart_ptr<FormatDatabase> sunday(new FormatDatabase());
  smart_ptr<FormatDatabase> monday(new FormatDatabase(kYMD, u'-', true));
  // A Friday.
  smart_ptr<I_ENode> const moment = DateTimeNode(2024, 3, 15, 10, 20, 30, 400);
  RoundCase const cases[] = {
      {"second", "2024-03-15 10:20:00.000", "2024-03-15 10:21:00.000"},
      {"minute", "2024-03-15 10:00:00.000", "2024-03-15 11:00:00.000"},
      {"hour", "2024-03-15 00:00:00.000", "2024-03-16 00:00:00.000"},
      {"day", "2024-03-01 00:00:00.000", "2024-04-01 00:00:00.000"},
      {"weekday", "2024-03-10 00:00:00.000", "2024-03-17 00:00:00.000"},
      {"week", "2023-12-29 00:00:00.000", "2024-01-05 00:00:00.000"},
      {"quarter", "2024-01-01 00:00:00.000", "2025-01-01 00:00:00.000"},
      {"dayofyear", "2024-01-01 00:00:00.000", "2025-01-01 00:00:00.000"},
      {"month", "2024-01-01 00:00:00.000", "2025-01-01 00:00:00.000"},
      {"year", "2000-01-01 00:00:00.000", "2100-01-01 00:00:00.000"},
  };
  for (RoundCase const& c : cases) {
    SCOPED_TRACE(c.part);
    smart_ptr<ENode_Func_DateRound> trunc =
        Prepared<ENode_Func_DateRound>(sunday.get(), {moment, Text(c.part)}, new ENode_Func_DateRound(true));
    EXPECT_EQ(Shown(*trunc), c.trunc);
    EXPECT_EQ(Shown(*trunc), c.trunc) << "the stored argument gives the same again";
    smart_ptr<ENode_Func_DateRound> round =
        Prepared<ENode_Func_DateRound>(sunday.get(), {moment, Text(c.part)}, new ENode_Func_DateRound(false));
    EXPECT_EQ(Shown(*round), c.round);
  }
  struct WeekStart {
    char const* name;
    FormatDatabase* database;
    smart_ptr<I_ENode> date;
    std::string expected;
  };
  WeekStart const starts[] = {
      {"a Friday, Monday weeks", monday.get(), moment, "2024-03-11 00:00:00.000"},
      {"a Sunday, Sunday weeks", sunday.get(), DateNode(2024, 3, 17), "2024-03-17 00:00:00.000"},
      {"a Sunday, Monday weeks", monday.get(), DateNode(2024, 3, 17), "2024-03-11 00:00:00.000"},
  };
  for (WeekStart const& w : starts) {
    SCOPED_TRACE(w.name);
    smart_ptr<ENode_Func_DateRound> trunc =
        Prepared<ENode_Func_DateRound>(w.database, {w.date, Text("weekday")}, new ENode_Func_DateRound(true));
    EXPECT_EQ(Shown(*trunc), w.expected);
  }
  smart_ptr<ENode_Func_DateRound> onBoundary = Prepared<ENode_Func_DateRound>(
      sunday.get(), {DateTimeNode(2024, 3, 15, 10, 0, 0), Text("second")}, new ENode_Func_DateRound(false));
  EXPECT_EQ(Shown(*onBoundary), "2024-03-15 10:01:00.000") << "rounding always moves on";
  smart_ptr<ENode_Func_DateRound> beforeYearOne = Prepared<ENode_Func_DateRound>(
      sunday.get(), {DateNode(-44, 3, 15), Text("year")}, new ENode_Func_DateRound(true));
  EXPECT_EQ(Shown(*beforeYearOne), "0000-01-01 00:00:00.000");
}

TEST(DateRound, ThePartIsCheckedWhenADateComesAndMayVaryByRecord) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<I_ENode> const dates = test::Rows({test::NullLiteral(), DateTimeNode(2024, 3, 15, 10, 20, 30)});
  smart_ptr<ENode_Func_DateRound> unknown = Prepared<ENode_Func_DateRound>(
      database.get(), {dates, Text("fortnight")}, new ENode_Func_DateRound(true));
  EXPECT_EQ(Shown(*unknown, 1), "NULL") << "a NULL date looks at no part";
  EXPECT_EQ(RefusedPosition([&] { unknown->get_LLong(2); }), "2");

  smart_ptr<ENode_Func_DateRound> varying = Prepared<ENode_Func_DateRound>(
      database.get(),
      {DateTimeNode(2024, 3, 15, 10, 20, 30), test::Rows({Text("day"), Text("month"), test::NullLiteral()})},
      new ENode_Func_DateRound(true));
  EXPECT_EQ(Shown(*varying, 1), "2024-03-01 00:00:00.000");
  EXPECT_EQ(Shown(*varying, 2), "2024-01-01 00:00:00.000");
  EXPECT_EQ(RefusedPosition([&] { varying->get_LLong(3); }), "2");

  // The catalogue's rows make one class, told apart by the display name.
  for (char const* name : {"dateround", "datetrunc"}) {
    SCOPED_TRACE(name);
    smart_ptr<I_FuncNode> made;
    for (BuiltinFunction const& row : GetBuiltinFunctions())
      if (std::string(name) == row.mName) made = MakeBuiltinNode(row);
    auto* node = dynamic_cast<ENode_Func_DateRound*>(made.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_IsTrunc(), std::string(name) == "datetrunc");
    smart_ptr<I_Node> copy = node->Clone();
    EXPECT_EQ(dynamic_cast<ENode_Func_DateRound*>(copy.get())->get_IsTrunc(), node->get_IsTrunc());
  }
}

TEST(DateTrunc2, ClearsTheFieldsBelowTheUnit) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<I_ENode> const moment = DateTimeNode(2024, 3, 15, 10, 20, 30, 400);
  struct Case {
    char const* unit;
    std::string expected;
  };
  Case const cases[] = {
      {"second", "2024-03-15 10:20:30.000"}, {"minute", "2024-03-15 10:20:00.000"},
      {"hour", "2024-03-15 10:00:00.000"},   {"day", "2024-03-15 00:00:00.000"},
      {"month", "2024-03-01 00:00:00.000"},  {"year", "2024-01-01 00:00:00.000"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.unit);
    smart_ptr<ENode_Func_DateTrunc_Simple> node =
        Prepared<ENode_Func_DateTrunc_Simple>(database.get(), {moment, Text(c.unit)});
    EXPECT_EQ(Shown(*node), c.expected);
  }
  for (char const* unit : {"week", "quarter", "Hour"}) {
    SCOPED_TRACE(unit);
    smart_ptr<ENode_Func_DateTrunc_Simple> node =
        Prepared<ENode_Func_DateTrunc_Simple>(database.get(), {moment, Text(unit)});
    EXPECT_EQ(RefusedPosition([&] { node->get_LLong(0); }), "2");
  }
  smart_ptr<ENode_Func_DateTrunc_Simple> rows = Prepared<ENode_Func_DateTrunc_Simple>(
      database.get(), {test::Rows({test::NullLiteral(), DateNode(2024, 2, 29)}), Text("month")});
  EXPECT_EQ(Shown(*rows, 1), "NULL");
  EXPECT_EQ(Shown(*rows, 2), "2024-02-01 00:00:00.000");
}

}  // namespace
}  // namespace date_arithmetic_test
}  // namespace tqr
