#include "zshared/quon/dates/date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "zshared/quon/dates/dates_support.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/scalars/sized_integers.h"

using namespace quon;
using quon::testing::call_member;
using quon::testing::error_text;
using quon::testing::integer_of;
using quon::testing::text_of;

namespace {

TEST(Date, ScriptConstructorChecksItsRangesOnly) {
  struct row {
    int year, month, day;
    char const* text;   // the ISO text of the made date
    char const* error;  // or the Error it gives
  };
  row const rows[] = {
      {2000, 12, 31, "2000-12-31", nullptr},
      {5, 1, 2, "0005-01-02", nullptr},
      {12345, 1, 1, "12345-01-01", nullptr},
      {2001, 2, 31, "2001-02-31", nullptr},  // no test of the month's length
      {0, 1, 1, nullptr, "Invalid date: 0/1/1."},
      {2000, 0, 10, nullptr, "Invalid date: 2000/0/10."},
      {2000, 13, 1, nullptr, "Invalid date: 2000/13/1."},
      {2000, 12, 32, nullptr, "Invalid date: 2000/12/32."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::to_string(r.year) + "/" + std::to_string(r.month) + "/" + std::to_string(r.day));
    Any made = internal::unwrap(Date::getClass()(Any(r.year), Any(r.month), Any(r.day)));
    if (r.error) {
      EXPECT_EQ(error_text(made), r.error);
      continue;
    }
    ASSERT_FALSE(Date::cast(made).empty()) << error_text(made);
    EXPECT_EQ(Date(made).toISOString().u8(), r.text);
    EXPECT_EQ(text_of(call_member(made, "__display__")), r.text);
    EXPECT_EQ(integer_of(made.propertyValue(meta_property_untyped("year"))), r.year);
    EXPECT_EQ(integer_of(made.propertyValue(meta_property_untyped("month"))), r.month);
    EXPECT_EQ(integer_of(made.propertyValue(meta_property_untyped("day"))), r.day);
  }
  // A part beyond its sized type is no part at all: the argument is refused
  // before the calendar ranges are looked at.
  struct refusal {
    Any year, month, day;
    char const* error;
  };
  refusal const refused[] = {
      {Any(2000), Any(256), Any(1), "Expected argument of type 'UInt8' but got '256' instead.\n"},
      {Any(2000), Any(1), Any(-1), "Expected argument of type 'UInt8' but got '-1' instead.\n"},
      {Any(2147483648LL), Any(1), Any(1),
       "Expected argument of type 'Int32' but got '2147483648' instead.\n"},
      {Any(2000), Any("x"), Any(1), "Expected argument of type 'UInt8' but got 'x' instead.\n"},
  };
  for (refusal const& r : refused) {
    SCOPED_TRACE(r.error);
    EXPECT_EQ(error_text(Date::getClass()(r.year, r.month, r.day)), r.error);
  }
  struct declared {
    char const* name;
    Type const& type;
  };
  declared const properties[] = {
      {"year", Int32::getType()}, {"month", UInt8::getType()}, {"day", UInt8::getType()}};
  for (declared const& d : properties) {
    SCOPED_TRACE(d.name);
    Union<Property, None> found = Date::getClass().definedProperty(meta_property_untyped(d.name));
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(Property(Any(found)).getter().resultType() == d.type);
  }
}

TEST(Date, TheDefaultIsOneSharedObjectOfTheFirstDayOf1970) {
  Date a, b;
  EXPECT_TRUE(a.same_object(b));
  EXPECT_EQ(a.toISOString().u8(), "1970-01-01");
  EXPECT_EQ(Integer(internal::unwrap(a.fieldValue(meta_field_untyped("_packed")))).value(), 1103806597042);
  EXPECT_EQ(Date::pack(1970, 1, 1), 1103806597042);
  // Native construction stores what it is given.
  EXPECT_EQ(Date(-44, 3, 15).year(), -44);
  EXPECT_EQ(Date(2024, 99, 0).toISOString().u8(), "2024-99-00");
}

TEST(Date, OrderIsByYearMonthDayAndOtherValuesByIdentity) {
  struct row {
    Date a, b;
    int expected;
  };
  row const rows[] = {
      {Date(2000, 1, 2), Date(2000, 1, 2), 0},  {Date(1999, 12, 31), Date(2000, 1, 1), -1},
      {Date(2000, 2, 1), Date(2000, 1, 31), 1}, {Date(2000, 1, 3), Date(2000, 1, 2), 1},
      {Date(-1, 1, 1), Date(1, 1, 1), -1},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::string(r.a.toISOString().u8()) + " vs " + std::string(r.b.toISOString().u8()));
    EXPECT_EQ(integer_of(call_member(r.a, "__compare__", r.b)), r.expected);
    EXPECT_EQ(internal::compare_objects_value(r.a, r.b), r.expected);
  }
  Date date(2000, 1, 1);
  String text("2000-01-01");
  int64_t first = integer_of(call_member(date, "__compare__", text));
  EXPECT_NE(first, 0);
  EXPECT_EQ(integer_of(call_member(date, "__compare__", text)), first);
  EXPECT_EQ(integer_of(call_member(date, "__compare__", date)), 0);
}

TEST(Date, ClassIsPublishedAndItsInstancesAreDates) {
  Class_Generic const& cls = Date::getClass();
  EXPECT_EQ(cls.name().u8(), "Date");
  Union<Module, None> module = find_module(String("quon"));
  ASSERT_FALSE(module.empty());
  Union<Class_Generic, None> published = Module(module).findClass(String("Date"));
  ASSERT_FALSE(published.empty());
  EXPECT_TRUE(Class_Generic(published).same_object(cls));
  EXPECT_FALSE(find_class(String("Date")).empty());
  EXPECT_EQ(text_of(cls.annotationValue(String("@cppNativeName"))), "std::chrono::year_month_day");

  Date date(2020, 2, 29);
  EXPECT_TRUE(call_member(date, "clone").same_object(date));
  EXPECT_TRUE(call_member(date, "deepClone").same_object(date));
  EXPECT_TRUE(Date::getType().matches(date));
  EXPECT_FALSE(Date::getType().matches(Any(3)));
  EXPECT_TRUE(Date::cast(Any(3)).empty());
  EXPECT_TRUE(Date::cast(Any()).empty());

  // An instance of a derived class is a date too.
  Class_Generic derived = quon::testing::define({Any("DateDerived"), quon::testing::list_of({Any(9), cls})});
  Any made = internal::unwrap(derived(Any(2001), Any(2), Any(3)));
  ASSERT_FALSE(Date::cast(made).empty()) << error_text(made);
  EXPECT_EQ(Date(made).toISOString().u8(), "2001-02-03");
}

TEST(Date, StandardCalendarDatesConvertBothWays) {
  using namespace std::chrono;
  for (int y : {-32768, -1, 0, 1970, 2024, 32767}) {
    SCOPED_TRACE(y);
    year_month_day ymd{year(y), month(2), day(29)};
    Date date(ymd);
    EXPECT_EQ(date.year(), y);
    year_month_day back = date;
    EXPECT_EQ(back, ymd);
  }
}

}  // namespace
