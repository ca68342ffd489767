#include "zshared/quon/dates/time_of_day.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "zshared/quon/dates/dates_support.h"
#include "zshared/quon/runtime/compare.h"

using namespace quon;
using quon::testing::call_member;
using quon::testing::error_text;
using quon::testing::integer_of;
using quon::testing::text_of;

namespace {

TEST(Time, TextForms) {
  struct row {
    char const* name;
    Time time;
    char const* text;
  };
  row const rows[] = {
      {"default", Time(), "00:00:00"},
      {"last nanosecond", Time(23, 59, 59, 999999999), "23:59:59.999999999"},
      {"milliseconds", Time(0, 0, 0, 5000000), "00:00:00.005"},
      {"half", Time(9, 5, 7, 500000000), "09:05:07.5"},
      {"one nanosecond", Time(9, 5, 7, 1), "09:05:07.000000001"},
      {"offset 0", Time(12, 0, 0, 0, 0, String(), 0), "12:00:00+00:00"},
      {"offset -30", Time(12, 0, 0, 0, -30, String(), 0), "12:00:00-00:00"},
      {"offset 90", Time(12, 0, 0, 0, 90, String(), 0), "12:00:00+00:01"},
      {"offset -3600", Time(12, 0, 0, 0, -3600, String("CET"), 0), "12:00:00-01:00"},
      {"offset 19800", Time(12, 0, 0, 0, 19800, String(), 1), "12:00:00+05:30"},
      {"offset -12600", Time(12, 0, 0, 0, -12600, String(), 0), "12:00:00-03:30"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.time.toISOString().u8(), r.text);
    EXPECT_EQ(text_of(call_member(r.time, "__display__")), r.text);
  }
}

TEST(Time, ScriptConstructorChecksRangesAndKeepsTheLowestFoldBit) {
  Any noon = internal::unwrap(Time::getClass()(Any(12), Any(0), Any(0)));
  ASSERT_FALSE(Time::cast(noon).empty()) << error_text(noon);
  EXPECT_EQ(integer_of(noon.propertyValue(meta_property_untyped("hour"))), 12);
  EXPECT_EQ(integer_of(noon.propertyValue(meta_property_untyped("nanoSeconds"))), 0);
  EXPECT_EQ(integer_of(noon.propertyValue(meta_property_untyped("fold"))), 0);
  EXPECT_TRUE(internal::unwrap(noon.propertyValue(meta_property_untyped("timeZoneOffset")))
                  .is_kind(internal::ObjectType::NONE));
  EXPECT_EQ(text_of(noon.propertyValue(meta_property_untyped("timeZone"))), "");
  EXPECT_EQ(Time(noon).toISOString().u8(), "12:00:00");

  struct row {
    int hour, minute, second;
    long long nanoseconds;
    char const* error;
  };
  row const refused[] = {
      {24, 0, 0, 0, "Invalid time: 24:0:0.0."},
      {0, 60, 0, 0, "Invalid time: 0:60:0.0."},
      {0, 0, 60, 0, "Invalid time: 0:0:60.0."},
      {0, 0, 0, 1000000000, "Invalid time: 0:0:0.1000000000."},
  };
  for (row const& r : refused) {
    SCOPED_TRACE(r.error);
    EXPECT_EQ(error_text(Time::getClass()(Any(r.hour), Any(r.minute), Any(r.second), Any(r.nanoseconds))),
              r.error);
  }
  // Beyond its sized type the argument itself is refused.
  struct refusal {
    char const* name;
    Any made;
    char const* error;
  };
  refusal const beyond[] = {
      {"hour", Time::getClass()(Any(300)), "Expected argument of type 'UInt8' but got '300' instead.\n"},
      {"second", Time::getClass()(Any(1), Any(2), Any(-3)),
       "Expected argument of type 'UInt8' but got '-3' instead.\n"},
      {"nanoseconds", Time::getClass()(Any(1), Any(2), Any(3), Any(4294967296LL)),
       "Expected argument of type 'UInt32' but got '4294967296' instead.\n"},
      {"fold", Time::getClass()(Any(1), Any(2), Any(3), Any(4), Any(0), Any("CET"), Any(256)),
       "Expected argument of type 'UInt8' but got '256' instead.\n"},
      {"offset", Time::getClass()(Any(1), Any(2), Any(3), Any(4), Any("x")),
       "Expected argument of type 'Integer' but got 'x' instead.\n"},
  };
  for (refusal const& r : beyond) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(error_text(r.made), r.error);
  }

  for (int fold : {0, 1, 2, 3}) {
    SCOPED_TRACE(fold);
    Any t =
        internal::unwrap(Time::getClass()(Any(1), Any(2), Any(3), Any(4), Any(3600), Any("CET"), Any(fold)));
    ASSERT_FALSE(Time::cast(t).empty()) << error_text(t);
    EXPECT_EQ(Time(t).fold(), fold & 1);
    EXPECT_EQ(Time(t).timeZone().u8(), "CET");
    EXPECT_EQ(Time(t).toISOString().u8(), "01:02:03.000000004+01:00");
  }
}

TEST(Time, OrderIsTheWallClockThenTheFlagsThenTheZone) {
  Any script_default = internal::unwrap(Time::getClass()());
  struct row {
    char const* name;
    Any a, b;
    int expected;
  };
  row const rows[] = {
      {"default and script default", Time(), script_default, 0},
      {"hour wins over nanoseconds", Time(1, 0, 0, 0), Time(0, 59, 59, 999999999), 1},
      {"no offset first", Time(12, 0, 0, 0), Time(12, 0, 0, 0, 0, String(), 0), -1},
      {"offsets decide", Time(12, 0, 0, 0, 3600, String(), 0), Time(12, 0, 0, 0, 7200, String(), 0), -1},
      {"names before offsets", Time(12, 0, 0, 0, 7200, String("A"), 0),
       Time(12, 0, 0, 0, 3600, String("B"), 0), -1},
      {"fold 0 first", Time(12, 0, 0, 0, 0, String(), 0), Time(12, 0, 0, 0, 0, String(), 1), -1},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(integer_of(call_member(r.a, "__compare__", r.b)), r.expected);
    EXPECT_EQ(integer_of(call_member(r.b, "__compare__", r.a)), -r.expected);
  }
  Time t(1, 2, 3, 4);
  EXPECT_TRUE(call_member(t, "clone").same_object(t));
  EXPECT_NE(internal::compare_objects_value(t, Any("01:02:03")), 0);
}

TEST(Time, DefaultAndStandardSplit) {
  EXPECT_TRUE(Time().same_object(Time()));
  EXPECT_TRUE(Time().timeZoneOffset().empty());
  using namespace std::chrono;
  hh_mm_ss<nanoseconds> split = Time(13, 45, 30, 250);
  EXPECT_EQ(split.hours().count(), 13);
  EXPECT_EQ(split.minutes().count(), 45);
  EXPECT_EQ(split.seconds().count(), 30);
  EXPECT_EQ(split.subseconds().count(), 250);
  EXPECT_EQ(Time(split).toISOString().u8(), "13:45:30.00000025");
}

}  // namespace
