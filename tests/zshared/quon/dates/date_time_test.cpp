#include "zshared/quon/dates/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "zshared/quon/dates/dates_support.h"

using namespace quon;
using quon::testing::call_member;
using quon::testing::error_text;
using quon::testing::integer_of;
using quon::testing::text_of;

namespace {

TEST(DateTime, ParsingReadsFixedPositionsAnOptionalFractionAndAnOffset) {
  struct row {
    char const* input;
    char const* text;   // the text form of the result
    char const* error;  // or the Error
  };
  row const rows[] = {
      {"2000-12-31T12:00:00Z", "2000-12-31T12:00:00+00:00", nullptr},
      {"2000-12-31 12:00:00", "2000-12-31T12:00:00+00:00", nullptr},
      {"2000-12-31T12:00:00.123456789123Z", "2000-12-31T12:00:00.123456789+00:00", nullptr},
      {"2000-12-31T12:00:00.5Z", "2000-12-31T12:00:00.5+00:00", nullptr},
      {"2000-12-31T12:00:00.Z", "2000-12-31T12:00:00+00:00", nullptr},
      {"2000-12-31T12:00:00+05", "2000-12-31T12:00:00+05:00", nullptr},
      {"2000-12-31T12:00:00+0530", "2000-12-31T12:00:00+05:30", nullptr},
      {"2000-12-31T12:00:00-05:30", "2000-12-31T12:00:00-05:30", nullptr},
      {"2000-12-31T12:00:00x", "2000-12-31T12:00:00+00:00", nullptr},
      {"2000-12-31T12:00:00abc", "2000-12-31T12:00:00+00:00", nullptr},
      {"2000-12-31", nullptr, "Too short string."},
      {"2000-12-31T12:00:00+5", nullptr, "Invalid timezone: +5."},
      {"2000-12-31T12:00:00+05:30:00", nullptr, "Invalid timezone: +05:30:00."},
      // Digits are required where the fields stand, the separators are not read.
      {"2000/12/31_12.00.00", "2000-12-31T12:00:00+00:00", nullptr},
      {"20x0-12-31T12:00:00", nullptr, "Invalid date and time: 20x0-12-31T12:00:00."},
      {"2000-1a-31T12:00:00Z", nullptr, "Invalid date and time: 2000-1a-31T12:00:00Z."},
      {"2000-12-31T12:00: 0", nullptr, "Invalid date and time: 2000-12-31T12:00: 0."},
      {"2000-12-31T1-:00:00", nullptr, "Invalid date and time: 2000-12-31T1-:00:00."},
      {"2000-12-31T12:00:00+0a", nullptr, "Invalid timezone: +0a."},
      {"2000-12-31T12:00:00-05:3x", nullptr, "Invalid timezone: -05:3x."},
      {"2000-12-31T12:00:00+05;30", nullptr, "Invalid timezone: +05;30."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.input);
    Any parsed = internal::unwrap(DateTime::fromISOString(String(r.input)));
    if (r.error) {
      EXPECT_EQ(error_text(parsed), r.error);
      continue;
    }
    ASSERT_FALSE(DateTime::cast(parsed).empty()) << error_text(parsed);
    EXPECT_EQ(DateTime(parsed).toISOString().u8(), r.text);
  }
  Any offset = internal::unwrap(DateTime::fromISOString(std::string_view("2000-12-31T12:00:00-05:30")));
  EXPECT_EQ(integer_of(DateTime(offset).time().timeZoneOffset()), -19800);
  // The script method is the same parser.
  Any scripted = quon::testing::call_independent(DateTime::getClass(), "fromISOString",
                                                 String("2000-12-31T23:59:59.000000001-05:30"));
  EXPECT_EQ(text_of(call_member(scripted, "toISOString")), "2000-12-31T23:59:59.000000001-05:30");
}

TEST(DateTime, DefaultEpochSecondsAndTimePoints) {
  EXPECT_TRUE(DateTime().same_object(DateTime()));
  EXPECT_EQ(DateTime().toISOString().u8(), "1970-01-01T00:00:00");
  EXPECT_TRUE(DateTime().date().same_object(Date()));
  EXPECT_EQ(DateTime::fromEpochUTC(0).toISOString().u8(), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(DateTime::fromEpochUTC(86399).toISOString().u8(), "1970-01-01T23:59:59+00:00");
  EXPECT_EQ(DateTime::fromEpochUTC(951782400).toISOString().u8(), "2000-02-29T00:00:00+00:00");
  using namespace std::chrono;
  system_clock::time_point fifteen_ticks(duration_cast<system_clock::duration>(nanoseconds(1500)));
  EXPECT_EQ(DateTime(fifteen_ticks).time().nanoSeconds(), 1500u);
  // The offset is not applied: the fields are read as UTC.
  DateTime shifted(Date(2000, 12, 31), Time(12, 0, 0, 0, 7200, String(), 0));
  DateTime plain(Date(2000, 12, 31), Time(12, 0, 0, 0, 0, String(), 0));
  EXPECT_EQ(static_cast<system_clock::time_point>(shifted), static_cast<system_clock::time_point>(plain));
  EXPECT_EQ(DateTime(static_cast<system_clock::time_point>(plain)).toISOString().u8(),
            "2000-12-31T12:00:00+00:00");
}

// The clock is read between two readings of the test's own: the answers lie
// between the days (seconds) of those.
// Every one-character change and every cut of a full text parses to a
// DateTime or an Error: nothing is read beyond the text.
TEST(DateTime, ParsingAnyChangeOfAFullTextGivesADateTimeOrAnError) {
  std::string const full = "2000-12-31T12:34:56.123456789+05:30";
  char const changes[] = {'x', ' ', '9', '+', '-', ':', '.', 'Z', '\0'};
  auto check = [](std::string const& text) {
    SCOPED_TRACE(text);
    Any parsed = internal::unwrap(DateTime::fromISOString(std::string_view(text)));
    EXPECT_TRUE(!DateTime::cast(parsed).empty() || !error_text(parsed).empty());
  };
  for (std::size_t at = 0; at < full.size(); ++at) {
    for (char c : changes) {
      std::string text = full;
      text[at] = c;
      check(text);
    }
    check(full.substr(0, at));
  }
}

// Points before the epoch with a fraction of a second fall in the second
// before them; points beyond what the clock counts saturate.
TEST(DateTime, TimePointsBeforeTheEpochAndAtTheClocksLimits) {
  using namespace std::chrono;
  struct row {
    long long nanoseconds;  // since the epoch
    char const* text;
  };
  row const rows[] = {
      {-100, "1969-12-31T23:59:59.9999999+00:00"},
      {-1500000000, "1969-12-31T23:59:58.5+00:00"},
      {-1000000000, "1969-12-31T23:59:59+00:00"},
      {-86400000000000LL - 1, "1969-12-30T23:59:59.9999999+00:00"},
      {1500, "1970-01-01T00:00:00.0000015+00:00"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.text);
    system_clock::time_point point(duration_cast<system_clock::duration>(nanoseconds(r.nanoseconds)));
    DateTime made(point);
    EXPECT_EQ(made.toISOString().u8(), r.text);
    // Back to the same point, to the 100 ns tick.
    EXPECT_EQ(
        duration_cast<nanoseconds>(static_cast<system_clock::time_point>(made).time_since_epoch()).count(),
        r.nanoseconds / 100 * 100 - (r.nanoseconds % 100 < 0 ? 100 : 0));
  }
  DateTime far_future(Date(30000, 1, 1), Time(0, 0, 0, 0));
  DateTime far_past(Date(-30000, 1, 1), Time(0, 0, 0, 0));
  EXPECT_EQ(static_cast<system_clock::time_point>(far_future), system_clock::time_point::max());
  EXPECT_EQ(static_cast<system_clock::time_point>(far_past), system_clock::time_point::min());
}

TEST(DateTime, CurrentDateAndTimeAreUtcReadingsOfTheClock) {
  using namespace std::chrono;
  auto seconds_now = [] { return floor<seconds>(system_clock::now()).time_since_epoch().count(); };
  long long before = seconds_now();
  Date today = Date::currentDate();
  DateTime now = DateTime::currentDateTimeUTC();
  long long after = seconds_now();
  sys_days first = floor<days>(sys_seconds(seconds(before)));
  sys_days last = floor<days>(sys_seconds(seconds(after)));
  sys_days day{static_cast<year_month_day>(today)};
  EXPECT_TRUE(day >= first && day <= last);
  long long read =
      duration_cast<seconds>(static_cast<system_clock::time_point>(now).time_since_epoch()).count();
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
  EXPECT_EQ(now.time().nanoSeconds(), 0u);
  EXPECT_EQ(integer_of(now.time().timeZoneOffset()), 0);
}

TEST(DateTime, ScriptConstructorOrderAndCopies) {
  Date day(2000, 12, 31);
  Any made = internal::unwrap(DateTime::getClass()(day, Time(12, 0, 0, 0)));
  ASSERT_FALSE(DateTime::cast(made).empty()) << error_text(made);
  EXPECT_TRUE(internal::unwrap(made.propertyValue(meta_property_untyped("date"))).same_object(day));
  EXPECT_EQ(text_of(call_member(made, "__display__")), "2000-12-31T12:00:00");
  EXPECT_NE(error_text(DateTime::getClass()(Any(1), Time())).find("Expected argument of type"),
            std::string::npos);

  DateTime early(day, Time(11, 0, 0, 0));
  DateTime late(day, Time(12, 0, 0, 0));
  DateTime next(Date(2001, 1, 1), Time(0, 0, 0, 0));
  EXPECT_EQ(integer_of(call_member(early, "__compare__", late)), -1);
  EXPECT_EQ(integer_of(call_member(next, "__compare__", late)), 1);
  EXPECT_EQ(integer_of(call_member(late, "__compare__", DateTime(day, Time(12, 0, 0, 0)))), 0);
  EXPECT_NE(integer_of(call_member(late, "__compare__", day)), 0);
  EXPECT_TRUE(call_member(late, "deepClone").same_object(late));
}

}  // namespace
