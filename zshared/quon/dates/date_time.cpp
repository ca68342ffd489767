#include "zshared/quon/dates/date_time.h"

#include <initializer_list>
#include <string>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/dates/value_class.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::DefClassEntries;
using internal::description_entry;
using ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;

Date date_part(Any const& value) {
  Union<Date, None> date = Date::cast(internal::unwrap(internal::value_slot(value, 0)));
  return date.empty() ? Date() : Date(static_cast<Any const&>(date));
}

Time time_part(Any const& value) {
  Union<Time, None> time = Time::cast(internal::unwrap(internal::value_slot(value, 1)));
  return time.empty() ? Time() : Time(static_cast<Any const&>(time));
}

String iso_text(Any const& value) {
  std::string text(date_part(value).toISOString().u8());
  text += 'T';
  text += time_part(value).toISOString().u8();
  return String(std::string_view(text));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether every character of the text at the positions is a decimal digit.
bool digits_at(std::string_view text, std::initializer_list<std::size_t> positions) {
  for (std::size_t at : positions)
    if (at >= text.size() || !is_digit(text[at])) return false;
  return true;
}

// Two decimal digits, cut to 8 bits (the caller has checked they are digits).
uint8_t two(std::string_view text, std::size_t at) {
  return static_cast<uint8_t>((text[at] - '0') * 10 + (text[at + 1] - '0'));
}

DateTime date_time_init(Date date, Time time) {
  return DateTime(std::move(date), std::move(time));
}

Any date_time_parse(String text) {
  return DateTime::fromISOString(text);
}

int date_time_compare(DateTime self, Any other) {
  Union<DateTime, None> cast = DateTime::cast(other);
  if (cast.empty()) return internal::identity_order(self, other);
  Any const& that = cast;
  int c = internal::compare_objects_value(internal::value_slot(self, 0), internal::value_slot(that, 0));
  if (c == 0)
    c = internal::compare_objects_value(internal::value_slot(self, 1), internal::value_slot(that, 1));
  return c == unordered_comparison ? c : (c < 0 ? -1 : (c > 0 ? 1 : 0));
}

String date_time_text(DateTime self) {
  return self.toISOString();
}
DateTime date_time_self(DateTime self) {
  return self;
}
Date date_time_date(DateTime self) {
  return self.date();
}
Time date_time_time(DateTime self) {
  return self.time();
}

Any date_time_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cls = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cls.empty()) Class_Generic(cls).object()->set_cast_mask_flag(internal::cast_bits::DATE_TIME);
  return None::value();
}

}  // namespace

meta_method<DateTime> const DateTime::$fromISOString("fromISOString");
meta_method<String> const DateTime::$toISOString("toISOString");
meta_property<Date> const DateTime::$$date("date");
meta_property<Time> const DateTime::$$time("time");
meta_field<Date> const DateTime::$_date("_date");
meta_field<Time> const DateTime::$_time("_time");

DateTime::DateTime()
    : Any([] {
        static Any const shared = internal::make_value_instance(getClass(), {Date(), Time()});
        return shared;
      }()) {}

DateTime::DateTime(Date date, Time time)
    : Any(internal::make_value_instance(getClass(), {std::move(date), std::move(time)})) {}

DateTime::DateTime(std::chrono::system_clock::time_point point) : Any() {
  int64_t t = std::chrono::floor<ticks>(point.time_since_epoch()).count();
  // Floor division: a point before the epoch with a fraction of a second
  // lies in the second before, with a positive fraction.
  int64_t s = t / 10000000;
  if (t % 10000000 < 0) --s;
  auto ns = static_cast<uint32_t>((t - s * 10000000) * 100);
  DateTime whole = fromEpochUTC(s);
  Time at = whole.time();
  Union<Integer, None> offset = at.timeZoneOffset();
  int32_t seconds =
      offset.empty() ? 0 : static_cast<int32_t>(Integer(static_cast<Any const&>(offset)).value());
  Any::operator=(DateTime(whole.date(),
                          Time(at.hour(), at.minute(), at.second(), ns, seconds, at.timeZone(), at.fold())));
}

Date DateTime::date() const {
  return date_part(*this);
}
Time DateTime::time() const {
  return time_part(*this);
}
String DateTime::toISOString() const {
  return iso_text(*this);
}

DateTime::operator std::chrono::system_clock::time_point() const {
  using namespace std::chrono;
  Date d = date();
  Time t = time();
  sys_days day{year_month_day(year(d.year()), month(d.month()), std::chrono::day(d.day()))};
  sys_seconds at = day + hours(t.hour()) + minutes(t.minute()) + seconds(t.second());
  // An instant beyond what the clock can count gives its first or last
  // point instead of an overflow.
  using clock_ticks = system_clock::duration;
  constexpr int64_t k_per_second = clock_ticks::period::den / clock_ticks::period::num;
  int64_t count = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(at.time_since_epoch().count()), k_per_second, &count) ||
      __builtin_add_overflow(
          count,
          static_cast<int64_t>(
              duration_cast<clock_ticks>(nanoseconds(t.nanoSeconds()) - nanoseconds(t.nanoSeconds() % 100))
                  .count()),
          &count))
    return at.time_since_epoch().count() < 0 ? system_clock::time_point::min()
                                             : system_clock::time_point::max();
  return system_clock::time_point(clock_ticks(count));
}

Union<DateTime, Computed<DateTime>, Error> DateTime::fromISOString(std::string_view text) {
  using result = Union<DateTime, Computed<DateTime>, Error>;
  if (text.size() < 19) return result(Error(String("Too short string.")));
  if (!digits_at(text, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}))
    return result(Error(String("Invalid date and time: {}.").arg(String(text))));
  int year = (((text[0] - '0') * 10 + (text[1] - '0')) * 10 + (text[2] - '0')) * 10 + (text[3] - '0');
  std::string_view rest = text.substr(19);
  uint32_t nanoseconds = 0;
  if (!rest.empty() && rest.front() == '.') {
    std::size_t end = 1;
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
    std::string digits(rest.substr(1, end - 1 < 9 ? end - 1 : 9));
    digits.resize(9, '0');
    nanoseconds = static_cast<uint32_t>(std::stoul(digits));
    rest = rest.substr(end);
  }
  int32_t offset = 0;
  if (rest != "Z" && !rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    int hours = 0;
    int minutes = 0;
    if (rest.size() == 3 && digits_at(rest, {1, 2})) {
      hours = two(rest, 1);
    } else if (rest.size() == 5 && digits_at(rest, {1, 2, 3, 4})) {
      hours = two(rest, 1);
      minutes = two(rest, 3);
    } else if (rest.size() == 6 && rest[3] == ':' && digits_at(rest, {1, 2, 4, 5})) {
      hours = two(rest, 1);
      minutes = two(rest, 4);
    } else {
      return result(Error(String("Invalid timezone: {}.").arg(String(rest))));
    }
    offset = hours * 3600 + minutes * 60;
    if (rest.front() == '-') offset = -offset;
  }
  Time time(two(text, 11), two(text, 14), two(text, 17), nanoseconds, offset, String(), 0);
  Date date(year, two(text, 5), two(text, 8));
  return result(DateTime(std::move(date), std::move(time)));
}

Union<DateTime, Computed<DateTime>, Error> DateTime::fromISOString(String const& text) {
  return fromISOString(text.u8());
}

DateTime DateTime::fromEpochUTC(long long seconds) {
  using namespace std::chrono;
  sys_seconds at{std::chrono::seconds(seconds)};
  sys_days day = floor<days>(at);
  year_month_day ymd(day);
  hh_mm_ss<std::chrono::seconds> clock(at - day);
  Time time(static_cast<uint8_t>(clock.hours().count()), static_cast<uint8_t>(clock.minutes().count()),
            static_cast<uint8_t>(clock.seconds().count()), 0, 0, String(), 0);
  return DateTime(Date(ymd), std::move(time));
}

DateTime DateTime::currentDateTimeUTC() {
  using namespace std::chrono;
  return fromEpochUTC(floor<seconds>(system_clock::now()).time_since_epoch().count());
}

Union<DateTime, None> DateTime::cast(Any const& value) {
  return Union<DateTime, None>(internal::cast_by_bit(value, internal::cast_bits::DATE_TIME));
}

Class_Generic const& DateTime::getClass() {
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "DateTime");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    using internal::script_method;
    using internal::script_property;
    char const* self_doc = "Returns self (immutable).";
    return internal::define_value_class({
        Any("DateTime"),
        description_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass()}),
        description_entry(DefClassEntries::validator,
                          {internal::make_native_function("DateTime validator", date_time_validator, "cls")}),
        description_entry(DefClassEntries::module, {Any("quon")}),
        description_entry(DefClassEntries::doc, {Any("A calendar date and a clock time.")}),
        description_entry(DefClassEntries::annotations,
                          {Any("@cppNativeName"), Any("std::chrono::system_clock::time_point")}),
        description_entry(
            DefClassEntries::example,
            {Any("C++"), Any("const DateTime dt( Date( 2000, 12, 31 ), Time( 12, 0, 0, 0 ) );")}),
        description_entry(
            DefClassEntries::methods_override,
            {I_Cloneable::getClass(), script_method("clone", &date_time_self, nullptr, self_doc),
             script_method("deepClone", &date_time_self, nullptr, self_doc)}),
        description_entry(
            DefClassEntries::methods,
            {script_method("__compare__", &date_time_compare), script_method("__display__", &date_time_text),
             script_method("__init__", &date_time_init, "date, time", nullptr, {}, true),
             script_method("fromISOString", &date_time_parse, "str",
                           "Creates a date and time from its ISO 8601 representation.", {}, true),
             script_method("toISOString", &date_time_text, nullptr,
                           "Returns the ISO 8601 representation of this date and time.")}),
        description_entry(DefClassEntries::properties,
                          {script_property<Date>("date", &date_time_date, "The date for this timestamp."),
                           script_property<Time>("time", &date_time_time, "The time for this timestamp.")}),
        description_entry(DefClassEntries::fields, {internal::value_field("_date", 0, &Date::getType),
                                                    internal::value_field("_time", 1, &Time::getType)}),
    });
  }();
  return cls;
}

Type const& DateTime::getType() {
  static Type const type{getClass()};
  return type;
}

}  // namespace quon
