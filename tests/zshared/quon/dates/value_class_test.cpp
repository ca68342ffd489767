// What the value classes share: their members convert the receiver by
// type, and their static member names reach what they register.
#include "zshared/quon/dates/value_class.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/dates/date_time.h"
#include "zshared/quon/dates/dates_support.h"
#include "zshared/quon/dates/duration.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/generators/generator.h"
#include "zshared/quon/generators/integer_range.h"

namespace quon {
namespace value_class_test {
namespace {

using quon::testing::error_text;

// Time and Duration are finalized, as the other built-in value classes
// are; a Date may still be the parent of a class of dates.
TEST(ValueClasses, TimeAndDurationTakeNoChildren) {
  struct row {
    Class_Generic const& cls;
    bool finalized;
  };
  row const rows[] = {{Time::getClass(), true}, {Duration::getClass(), true}, {Date::getClass(), false}};
  for (row const& r : rows) {
    std::string name(r.cls.name().u8());
    SCOPED_TRACE(name);
    EXPECT_EQ(r.cls.isFinalized(), r.finalized);
    std::string child = name + "Child";
    std::string message = quon::testing::message_of(defclass(
        List_Generic(quon::testing::list_of({Any(child), quon::testing::list_of({Any(9), r.cls})}))));
    EXPECT_EQ(message, r.finalized ? "[" + child + "] Unable to use finalized class '" + name + "' as parent."
                                   : std::string());
  }
}

// The members of the value classes convert their receiver: a value of
// another kind is refused naming the class's type, not read as a default.
TEST(ValueClasses, MembersRefuseReceiversOfOtherKinds) {
  struct row {
    Class_Generic const& cls;
    char const* member;
    bool with_other;  // takes a second value
  };
  row const rows[] = {
      {Date::getClass(), "toISOString", false},     {Date::getClass(), "__compare__", true},
      {Time::getClass(), "__display__", false},     {Time::getClass(), "clone", false},
      {DateTime::getClass(), "toISOString", false}, {DateTime::getClass(), "__compare__", true},
      {Duration::getClass(), "toISOString", false}, {Duration::getClass(), "__add__", true},
  };
  for (row const& r : rows) {
    std::string name(r.cls.name().u8());
    SCOPED_TRACE(name + "." + r.member);
    I_Callable_Generic const* method = r.cls.object()->find_method(meta_method_untyped(r.member));
    ASSERT_NE(method, nullptr);
    Any got = internal::unwrap(r.with_other ? (*method)(Any(5), Any(6)) : (*method)(Any(5)));
    std::string text = error_text(got);
    EXPECT_NE(text.find("Expected argument of type"), std::string::npos) << text;
    EXPECT_NE(text.find(name), std::string::npos) << text;
  }
}

// The static member names reach the members the classes register, the
// fields in their slots.
TEST(ValueClasses, StaticMemberNamesReachTheRegisteredMembers) {
  struct method_row {
    Class_Generic const& cls;
    meta_method_untyped const& key;
    char const* name;
  };
  method_row const methods[] = {
      {Date::getClass(), Date::$toISOString, "toISOString"},
      {DateTime::getClass(), DateTime::$fromISOString, "fromISOString"},
      {DateTime::getClass(), DateTime::$toISOString, "toISOString"},
      {Duration::getClass(), Duration::$fromDays, "fromDays"},
      {Duration::getClass(), Duration::$fromHours, "fromHours"},
      {Duration::getClass(), Duration::$fromMinutes, "fromMinutes"},
      {Duration::getClass(), Duration::$fromSeconds, "fromSeconds"},
      {Duration::getClass(), Duration::$fromMilliseconds, "fromMilliseconds"},
      {Duration::getClass(), Duration::$fromNanoseconds, "fromNanoseconds"},
      {Duration::getClass(), Duration::$toISOString, "toISOString"},
      {Range::getClass(), Range::$toISOString, "toISOString"},
      {Generator_Generic::getClass(), Generator_Generic::$make, "make"},
  };
  for (method_row const& r : methods) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(std::string(r.key.name().u8()), r.name);
    EXPECT_NE(r.cls.object()->find_method(r.key), nullptr);
  }
  struct property_row {
    Class_Generic const& cls;
    meta_property_untyped const& key;
    char const* name;
  };
  property_row const properties[] = {
      {Date::getClass(), Date::$$year, "year"},
      {Date::getClass(), Date::$$month, "month"},
      {Date::getClass(), Date::$$day, "day"},
      {DateTime::getClass(), DateTime::$$date, "date"},
      {DateTime::getClass(), DateTime::$$time, "time"},
      {Duration::getClass(), Duration::$$days, "days"},
      {Duration::getClass(), Duration::$$hours, "hours"},
      {Duration::getClass(), Duration::$$minutes, "minutes"},
      {Duration::getClass(), Duration::$$seconds, "seconds"},
      {Duration::getClass(), Duration::$$milliseconds, "milliseconds"},
      {Duration::getClass(), Duration::$$microseconds, "microseconds"},
      {Duration::getClass(), Duration::$$nanoseconds, "nanoseconds"},
      {Duration::getClass(), Duration::$$totalNanoseconds, "totalNanoseconds"},
      {Range::getClass(), Range::$$start, "start"},
      {Range::getClass(), Range::$$stop, "stop"},
      {Range::getClass(), Range::$$step, "step"},
  };
  for (property_row const& r : properties) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(std::string(r.key.name().u8()), r.name);
    EXPECT_NE(r.cls.object()->find_property(r.key), nullptr);
  }
  struct field_row {
    Class_Generic const& cls;
    meta_field_untyped const& key;
    char const* name;
    int slot;
  };
  field_row const fields[] = {
      {Date::getClass(), Date::$_packed, "_packed", 0},
      {DateTime::getClass(), DateTime::$_date, "_date", 0},
      {DateTime::getClass(), DateTime::$_time, "_time", 1},
      {Duration::getClass(), Duration::$_ns, "_ns", 0},
      {Range::getClass(), Range::$_start, "_start", 0},
      {Range::getClass(), Range::$_stop, "_stop", 1},
      {Range::getClass(), Range::$_step, "_step", 2},
      {Generator_Generic::getClass(), Generator_Generic::$_func, "_func", 0},
  };
  for (field_row const& r : fields) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(std::string(r.key.name().u8()), r.name);
    EXPECT_EQ(r.cls.object()->find_field(r.key), r.slot);
  }
}

}  // namespace
}  // namespace value_class_test
}  // namespace quon
