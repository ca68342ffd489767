// The clock functions (bounded by readings of the clock around the call),
// GETDATE and GETTIME, Unix time both ways, and the time-zone functions over
// a daylight-saving change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datetime_nodes.h"
#include "support/error_of.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/datetime/clock_functions.h"
#include "zkernel/sql/functions/datetime/time_zone_functions.h"
#include "zshared/values/date/current_date.h"

namespace tqr {
namespace {

using test::DateNode;
using test::DateTimeNode;
using test::FormatDatabase;
using test::Prepared;
using test::Shown;
using test::Text;
using test::TimeNode;

TEST(Clock, CurDateAndCurTimeReadTheLocalClock) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_CurrDate> date = Prepared<ENode_Func_CurrDate>(database.get(), {});
  smart_ptr<ENode_Func_CurrTime> time = Prepared<ENode_Func_CurrTime>(database.get(), {});
  EXPECT_EQ(date->get_Stability(), kStability_PerEvaluation);
  EXPECT_EQ(time->get_Stability(), kStability_PerEvaluation);
  EXPECT_EQ(date->get_ResultType(), I_ENode::kResult_DATE);
  EXPECT_EQ(time->get_ResultType(), I_ENode::kResult_TIME);

  int64_t const before = GetCurrentDateTime();
  int32_t const today = date->get_Long(0);
  EXPECT_FALSE(date->get_IsNull());
  auto const now = static_cast<uint32_t>(time->get_Long(0));
  EXPECT_FALSE(time->get_IsNull());
  int64_t const after = GetCurrentDateTime();
  int32_t const dayBefore = DateTimeEncoded{before}.date().encoded;
  int32_t const dayAfter = DateTimeEncoded{after}.date().encoded;
  EXPECT_LE(dayBefore, today);
  EXPECT_LE(today, dayAfter);
  // Across midnight the time reading may come after the day turned.
  if (dayBefore == dayAfter) {
    EXPECT_LE(DateTimeEncoded{before}.time().encoded, now);
    EXPECT_LE(now, DateTimeEncoded{after}.time().encoded);
  }
}

TEST(Clock, GetDateWithoutAnArgumentTakesNow) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  smart_ptr<ENode_Func_GetDate> date = Prepared<ENode_Func_GetDate>(database.get(), {});
  ASSERT_EQ(date->get_ArgCount(), 1u) << "preprocessing adds NOW()";
  EXPECT_EQ(date->get_Stability(), kStability_PerEvaluation);
  int64_t const before = GetCurrentDateTime();
  int32_t const today = date->get_Long(0);
  int64_t const after = GetCurrentDateTime();
  EXPECT_LE(DateTimeEncoded{before}.date().encoded, today);
  EXPECT_LE(today, DateTimeEncoded{after}.date().encoded);

  smart_ptr<I_ENode> const moment = DateTimeNode(2024, 3, 15, 10, 20, 30, 400);
  EXPECT_EQ(Shown(*Prepared<ENode_Func_GetDate>(database.get(), {moment})), "2024-03-15");
  EXPECT_EQ(Shown(*Prepared<ENode_Func_GetTime>(database.get(), {moment})), "10:20:30.400");
  EXPECT_EQ(Shown(*Prepared<ENode_Func_GetTime>(database.get(), {DateNode(2024, 3, 15)})), "00:00:00.000");
  EXPECT_EQ(Shown(*Prepared<ENode_Func_GetDate>(database.get(), {TimeNode(10, 0, 0)})), "1900-01-01");

  smart_ptr<ENode_Func_GetTime> number(new ENode_Func_GetTime());
  number->AddArgument(test::Number(5));
  EXPECT_EQ(test::ErrorOf([&] { number->Preprocess(nullptr); }), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
}

TEST(UnixTime, SecondsSince1970BothWays) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    smart_ptr<I_ENode> moment;
    int64_t seconds;
    std::string back;
  };
  Case const cases[] = {
      {DateTimeNode(1970, 1, 1), 0, "1970-01-01 00:00:00.000"},
      {DateTimeNode(1970, 1, 2), 86400, "1970-01-02 00:00:00.000"},
      {DateTimeNode(1969, 12, 31, 23, 59, 59), -1, "1969-12-31 23:59:59.000"},
      // Milliseconds are dropped both ways.
      {DateTimeNode(2024, 2, 29, 12, 34, 56, 789), 1709210096, "2024-02-29 12:34:56.000"},
      {DateTimeNode(2038, 1, 19, 3, 14, 8), 2147483648, "2038-01-19 03:14:08.000"},
      {DateTimeNode(1900, 3, 1), -2203891200, "1900-03-01 00:00:00.000"},
      {DateTimeNode(1600, 2, 29, 6), -11670976800, "1600-02-29 06:00:00.000"},
      {DateTimeNode(9999, 12, 31, 23, 59, 59), 253402300799, "9999-12-31 23:59:59.000"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.seconds);
    smart_ptr<ENode_Func_UnixTimeStamp> to = Prepared<ENode_Func_UnixTimeStamp>(database.get(), {c.moment});
    EXPECT_EQ(Shown(*to), std::to_string(c.seconds));
    EXPECT_EQ(to->get_Long(0), static_cast<int32_t>(c.seconds)) << "cut to 32 bits";
    smart_ptr<ENode_Func_FromUnixTimeStamp> from =
        Prepared<ENode_Func_FromUnixTimeStamp>(database.get(), {test::Number(c.seconds)});
    EXPECT_EQ(Shown(*from), c.back);
  }
  smart_ptr<ENode_Func_UnixTimeStamp> text =
      Prepared<ENode_Func_UnixTimeStamp>(database.get(), {Text("1970-01-02 00:00:01")});
  EXPECT_EQ(Shown(*text), "86401");

  smart_ptr<ENode_Func_FromUnixTimeStamp> rows = Prepared<ENode_Func_FromUnixTimeStamp>(
      database.get(), {test::Rows({test::NullLiteral(), test::Number(60)})});
  EXPECT_EQ(Shown(*rows, 1), "NULL");
  EXPECT_EQ(Shown(*rows, 2), "1970-01-01 00:01:00.000") << "a NULL row leaves the next one alone";
  // Counts whose date has no packed form, or lies before the first Julian day.
  for (int64_t seconds : {INT64_MAX, INT64_MIN, int64_t{-300000000000}}) {
    SCOPED_TRACE(seconds);
    smart_ptr<ENode_Func_FromUnixTimeStamp> far =
        Prepared<ENode_Func_FromUnixTimeStamp>(database.get(), {test::Number(seconds)});
    EXPECT_EQ(Shown(*far), "NULL");
  }
}

TEST(TimeZones, ConvertBetweenLocalTimeAndUtc) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* name;
    bool toUtc;
    smart_ptr<I_ENode> moment;
    smart_ptr<I_ENode> zone;
    std::string expected;
  };
  Case const cases[] = {
      {"winter to UTC", true, DateTimeNode(2024, 1, 15, 12, 0, 0, 250), Text("Europe/Berlin"),
       "2024-01-15 11:00:00.250"},
      {"summer to UTC", true, DateTimeNode(2024, 7, 15, 12), Text("Europe/Berlin"),
       "2024-07-15 10:00:00.000"},
      {"the last hour before the change", true, DateTimeNode(2024, 3, 31, 1, 59, 59), Text("Europe/Berlin"),
       "2024-03-31 00:59:59.000"},
      {"the first hour after the change", true, DateTimeNode(2024, 3, 31, 3, 0, 0), Text("Europe/Berlin"),
       "2024-03-31 01:00:00.000"},
      {"from UTC in winter", false, DateTimeNode(2024, 1, 15, 11), Text("Europe/Berlin"),
       "2024-01-15 12:00:00.000"},
      {"from UTC over the change", false, DateTimeNode(2024, 3, 31, 1), Text("Europe/Berlin"),
       "2024-03-31 03:00:00.000"},
      {"a zone west of UTC", false, DateTimeNode(2024, 1, 1, 3), Text("America/New_York"),
       "2023-12-31 22:00:00.000"},
      {"an unknown zone", true, DateTimeNode(2024, 1, 15, 12), Text("No/Such_Zone"), "NULL"},
      {"a NULL zone", true, DateTimeNode(2024, 1, 15, 12), test::Rows({Text("UTC"), test::NullLiteral()}),
       "NULL"},
      {"a NULL date", false, test::Rows({DateTimeNode(2024, 1, 1), test::NullLiteral()}), Text("UTC"),
       "NULL"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node =
        c.toUtc ? smart_ptr<I_ENode>(Prepared<ENode_Func_To_UTC>(database.get(), {c.moment, c.zone}))
                : smart_ptr<I_ENode>(Prepared<ENode_Func_From_UTC>(database.get(), {c.moment, c.zone}));
    EXPECT_EQ(Shown(*node, c.expected == "NULL" ? 2 : 1), c.expected);
  }
  // Outside a change there and back gives the date-time again; without a
  // zone the default one is used both ways.
  smart_ptr<I_ENode> const moment = DateTimeNode(2024, 5, 5, 5, 5, 5, 5);
  smart_ptr<ENode_Func_To_UTC> there = Prepared<ENode_Func_To_UTC>(database.get(), {moment});
  smart_ptr<ENode_Func_From_UTC> back = Prepared<ENode_Func_From_UTC>(database.get(), {there});
  EXPECT_EQ(Shown(*back), "2024-05-05 05:05:05.005");
  EXPECT_TRUE(there->get_IsToUTC());
  EXPECT_FALSE(back->get_IsToUTC());
}

TEST(TimeZones, NamesAreCheckedAndMadeCanonical) {
  smart_ptr<FormatDatabase> database(new FormatDatabase());
  struct Case {
    char const* name;
    smart_ptr<I_ENode> zone;
    std::string valid;
    std::string canonical;
  };
  Case const cases[] = {
      {"UTC", Text("UTC"), "1", "Etc/UTC"},
      {"a canonical zone", Text("Europe/Berlin"), "1", "Europe/Berlin"},
      {"an alias", Text("US/Pacific"), "1", "America/Los_Angeles"},
      {"unknown", Text("xyz"), "0", "NULL"},
      {"NULL", test::Rows({Text("UTC"), test::NullLiteral()}), "NULL", "NULL"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t const record = c.valid == "NULL" ? 2 : 1;
    smart_ptr<ENode_Func_Is_TZName_Valid> valid = Prepared<ENode_Func_Is_TZName_Valid>(nullptr, {c.zone});
    EXPECT_EQ(Shown(*valid, record), c.valid);
    smart_ptr<ENode_Func_Get_Canonical_TZName> canonical =
        Prepared<ENode_Func_Get_Canonical_TZName>(nullptr, {c.zone});
    EXPECT_EQ(Shown(*canonical, record), c.canonical);
    if (c.canonical != "NULL") {
      EXPECT_GE(canonical->get_MaxStringLength(record), static_cast<int32_t>(c.canonical.size()))
          << "the canonical name may be longer than the alias";
      std::vector<char16_t> buffer(static_cast<size_t>(canonical->get_MaxStringLength(record)) + 1);
      char16_t* end = canonical->CopyString(record, buffer.data(), canonical->get_MaxStringLength(record));
      ASSERT_NE(end, nullptr);
      EXPECT_EQ(test::Utf8Of(String(buffer.data(), end)), c.canonical);
      EXPECT_EQ(test::Utf8Of(canonical->get_String(record, 3)), c.canonical.substr(0, 3));
    }
  }
  smart_ptr<ENode_Func_Get_Canonical_TZName> name =
      Prepared<ENode_Func_Get_Canonical_TZName>(nullptr, {Text("UTC")});
  EXPECT_EQ(name->get_Category(), kFuncCat_String);
}

// The node the catalogue makes for a name, without arguments.
smart_ptr<I_FuncNode> MakeCatalogueNode(std::string const& name) {
  for (BuiltinFunction const& row : GetBuiltinFunctions())
    if (name == row.mName || (row.mSecondName && name == row.mSecondName)) return MakeBuiltinNode(row);
  return nullptr;
}

// Every catalogue name of the date and time functions makes a node of its
// class.
TEST(DateTimeCatalogue, EveryNameMakesItsNode) {
  struct Case {
    char const* name;
    char const* display;
  };
  Case const cases[] = {
      {"second", "Second"},
      {"minute", "Minute"},
      {"hour", "Hour"},
      {"time_to_sec", "Time_To_Sek"},
      {"sec_to_time", "Sec_To_Time"},
      {"day", "DayOfMonth"},
      {"dayofmonth", "DayOfMonth"},
      {"dayofweek", "WeekDay"},
      {"weekday", "WeekDay"},
      {"dayofyear", "DayOfYear"},
      {"week", "Week"},
      {"month", "Month"},
      {"quarter", "Quarter"},
      {"year", "Year"},
      {"to_days", "To_Days"},
      {"from_days", "From_Days"},
      {"dayname", "DayName"},
      {"monthname", "MonthName"},
      {"datename", "DateName"},
      {"datepart", "DatePart"},
      {"dateadd", "Period_Add"},
      {"datediff", "Period_Diff"},
      {"dateround", "DateRound"},
      {"datetrunc", "DateTrunc"},
      {"datetrunc2", "DateTrunc2"},
      {"curdate", "CurDate"},
      {"current_date", "CurDate"},
      {"curtime", "CurTime"},
      {"current_time", "CurTime"},
      {"getdate", "GetDate"},
      {"gettime", "GetTime"},
      {"unix_timestamp", "Unix_TimeStamp"},
      {"from_unix_timestamp", "FromUnix_TimeStamp"},
      {"to_utc", "To_UTC"},
      {"from_utc", "From_UTC"},
      {"isvalidtimezonename", "IsValidTimeZoneName"},
      {"getcanonicaltimezonename", "GetCanonicalTimeZoneName"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_FuncNode> node = MakeCatalogueNode(c.name);
    ASSERT_TRUE(node);
    auto* function = dynamic_cast<ENode_Func*>(node.get());
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(std::string(function->get_DisplayName()), c.display);
    EXPECT_EQ(function->get_Category(),
              std::string(c.name) == "getcanonicaltimezonename"
                  ? kFuncCat_String
                  : (std::string(c.name) == "isvalidtimezonename" ? kFuncCat_Numeric : kFuncCat_DateTime));
  }
}

}  // namespace
}  // namespace tqr
