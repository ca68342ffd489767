#include "zshared/quon/dates/duration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "zshared/quon/dates/dates_support.h"

namespace quon {
namespace duration_test {
namespace {

using quon::testing::call_independent;
using quon::testing::call_member;
using quon::testing::error_text;
using quon::testing::integer_of;
using quon::testing::text_of;

constexpr int64_t k_min = std::numeric_limits<int64_t>::min();
constexpr int64_t k_max = std::numeric_limits<int64_t>::max();

TEST(Duration, ComponentsAndIsoTextOfSpans) {
  struct row {
    char const* name;
    Duration span;
    // days, hours, minutes, seconds, milliseconds, microseconds, nanoseconds
    long long parts[7];
    char const* text;
  };
  row const rows[] = {
      {"zero", Duration(), {0, 0, 0, 0, 0, 0, 0}, "PT0S"},
      {"90 s", Duration::fromSeconds(90), {0, 0, 1, 30, 0, 0, 0}, "PT1M30S"},
      {"-1.5 s", Duration::fromNanoseconds(-1500000000), {0, 0, 0, -1, -500, 0, 0}, "-PT1.5S"},
      {"2 days", Duration::fromDays(2), {2, 0, 0, 0, 0, 0, 0}, "P2DT0S"},
      {"1 ms", Duration::fromMilliseconds(1), {0, 0, 0, 0, 1, 0, 0}, "PT0.001S"},
      {"1000 ns", Duration::fromNanoseconds(1000), {0, 0, 0, 0, 0, 1, 0}, "PT0.000001S"},
      {"1 ns", Duration(1LL), {0, 0, 0, 0, 0, 0, 1}, "PT0.000000001S"},
      {"25 h", Duration::fromHours(25), {1, 1, 0, 0, 0, 0, 0}, "P1DT1H0S"},
      {"1d 2h 3m 4.05s",
       Duration(Duration::fromDays(1).totalNanoseconds() + Duration::fromHours(2).totalNanoseconds() +
                Duration::fromMinutes(3).totalNanoseconds() +
                Duration::fromMilliseconds(4050).totalNanoseconds()),
       {1, 2, 3, 4, 50, 0, 0},
       "P1DT2H3M4.05S"},
      {"the most", Duration(k_max), {106751, 23, 47, 16, 854, 775, 807}, "P106751DT23H47M16.854775807S"},
      {"the least",
       Duration(k_min),
       {-106751, -23, -47, -16, -854, -775, -808},
       "-P106751DT23H47M16.854775808S"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Duration const& d = r.span;
    long long const got[7] = {d.days(),         d.hours(),        d.minutes(),    d.seconds(),
                              d.milliseconds(), d.microseconds(), d.nanoseconds()};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], r.parts[i]) << "component " << i;
    EXPECT_EQ(d.toISOString().u8(), r.text);
    EXPECT_EQ(text_of(call_member(d, "__display__")), r.text);
  }
  EXPECT_EQ(Duration::fromSeconds(90).totalNanoseconds(), 90000000000LL);
  EXPECT_EQ(static_cast<std::chrono::nanoseconds>(Duration::fromMinutes(2)), std::chrono::minutes(2));
  EXPECT_EQ(Duration(std::chrono::milliseconds(3)).totalNanoseconds(), 3000000);
}

TEST(Duration, TheZeroDurationIsSharedAndCopiesAreTheSelf) {
  EXPECT_TRUE(Duration().same_object(Duration()));
  Duration d = Duration::fromSeconds(1);
  EXPECT_TRUE(call_member(d, "clone").same_object(d));
  EXPECT_TRUE(call_member(d, "deepClone").same_object(d));
  EXPECT_FALSE(Duration::cast(d).empty());
  EXPECT_TRUE(Duration::cast(Any(5)).empty());
  EXPECT_TRUE(Duration::getType().matches(d));
  EXPECT_FALSE(Duration::getType().matches(Any(5)));
}

TEST(Duration, ArithmeticAndOrder) {
  Duration second = Duration::fromSeconds(1);
  EXPECT_EQ(Duration(call_member(second, "__add__", Duration::fromMilliseconds(500))).totalNanoseconds(),
            1500000000);
  EXPECT_EQ(Duration(call_member(second, "__sub__", Duration::fromSeconds(2))).totalNanoseconds(),
            -1000000000);
  EXPECT_TRUE(call_member(second, "__add__", Any(5)).is_kind(internal::ObjectType::NONE));
  EXPECT_TRUE(call_member(second, "__sub__", None::value()).is_kind(internal::ObjectType::NONE));
  EXPECT_EQ(integer_of(call_member(second, "__compare__", Duration::fromMilliseconds(1000))), 0);
  EXPECT_EQ(integer_of(call_member(second, "__compare__", Duration::fromSeconds(2))), -1);
  EXPECT_EQ(integer_of(call_member(Duration(k_max), "__compare__", Duration(k_min))), 1);
  String text("1");
  int64_t against_text = integer_of(call_member(second, "__compare__", text));
  EXPECT_TRUE(against_text == -1 || against_text == 1);
  EXPECT_EQ(integer_of(call_member(second, "__compare__", text)), against_text);
}

// Past the 64-bit range the count wraps around (two's complement): no
// undefined arithmetic, no failure.
TEST(Duration, OverflowWrapsAroundAtTheLimits) {
  struct row {
    char const* name;
    Any result;
    int64_t expected;
  };
  row const rows[] = {
      {"max + 1 ns", call_member(Duration(k_max), "__add__", Duration(1LL)), k_min},
      {"min - 1 ns", call_member(Duration(k_min), "__sub__", Duration(1LL)), k_max},
      {"min - min", call_member(Duration(k_min), "__sub__", Duration(k_min)), 0},
      {"max days", Duration::fromDays(k_max),
       static_cast<int64_t>(static_cast<uint64_t>(k_max) * 86400000000000ULL)},
      {"min seconds", Duration::fromSeconds(k_min), 0},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_FALSE(Duration::cast(r.result).empty()) << error_text(r.result);
    EXPECT_EQ(Duration(r.result).totalNanoseconds(), r.expected);
  }
}

TEST(Duration, ScriptConstructorFactoriesAndProperties) {
  Class_Generic const& cls = Duration::getClass();
  Any made = internal::unwrap(cls(Any(1500)));
  ASSERT_FALSE(Duration::cast(made).empty()) << error_text(made);
  EXPECT_EQ(Duration(made).totalNanoseconds(), 1500);
  struct row {
    char const* factory;
    int64_t argument;
    int64_t nanoseconds;
  };
  row const rows[] = {{"fromDays", 1, 86400000000000},  {"fromHours", -2, -7200000000000},
                      {"fromMinutes", 3, 180000000000}, {"fromSeconds", 90, 90000000000},
                      {"fromMilliseconds", 7, 7000000}, {"fromNanoseconds", -9, -9}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.factory);
    Any d = call_independent(cls, r.factory, Any(r.argument));
    ASSERT_FALSE(Duration::cast(d).empty()) << error_text(d);
    EXPECT_EQ(Duration(d).totalNanoseconds(), r.nanoseconds);
  }
  EXPECT_NE(error_text(call_independent(cls, "fromSeconds", String("90"))).find("Expected argument of type"),
            std::string::npos);

  Duration d = Duration::fromNanoseconds(93784005006007);  // 1d 2h 3m 4s 5ms 6us 7ns
  char const* const names[] = {"days",         "hours",        "minutes",     "seconds",
                               "milliseconds", "microseconds", "nanoseconds", "totalNanoseconds"};
  int64_t const values[] = {1, 2, 3, 4, 5, 6, 7, 93784005006007};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(integer_of(d.propertyValue(meta_property_untyped(names[i]))), values[i]);
  }
  EXPECT_EQ(text_of(call_member(d, "toISOString")), "P1DT2H3M4.005006007S");
}

}  // namespace
}  // namespace duration_test
}  // namespace quon
