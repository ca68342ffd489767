#include "zshared/quon/dates/duration.h"

#include <string>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/dates/value_class.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::DefClassEntries;
using internal::description_entry;

constexpr int64_t k_ns_per_microsecond = 1000;
constexpr int64_t k_ns_per_millisecond = 1000000;
constexpr int64_t k_ns_per_second = 1000000000;
constexpr int64_t k_ns_per_minute = 60 * k_ns_per_second;
constexpr int64_t k_ns_per_hour = 60 * k_ns_per_minute;
constexpr int64_t k_ns_per_day = 24 * k_ns_per_hour;

int64_t count_of(Any const& duration) {
  Any ns = internal::value_slot(duration, 0);
  return ns.is_kind(internal::ObjectType::INTEGER) ? Integer(ns).value() : 0;
}

// Sums, differences and products in unsigned arithmetic: a result beyond
// the 64-bit range wraps around instead of being undefined.
int64_t wrapped(uint64_t bits) {
  return static_cast<int64_t>(bits);
}
int64_t times(long long count, int64_t unit) {
  return wrapped(static_cast<uint64_t>(count) * static_cast<uint64_t>(unit));
}

String duration_iso_text(int64_t n) {
  std::string text;
  // The magnitude of the most negative count has no signed value; as an
  // unsigned one it writes as every other.
  uint64_t m = static_cast<uint64_t>(n);
  if (n < 0) {
    text += '-';
    m = 0 - m;
  }
  text += 'P';
  auto const day = static_cast<uint64_t>(k_ns_per_day);
  auto const hour = static_cast<uint64_t>(k_ns_per_hour);
  auto const minute = static_cast<uint64_t>(k_ns_per_minute);
  auto const second = static_cast<uint64_t>(k_ns_per_second);
  if (uint64_t days = m / day; days != 0) text += std::to_string(days) + 'D';
  text += 'T';
  if (uint64_t hours = (m % day) / hour; hours != 0) text += std::to_string(hours) + 'H';
  if (uint64_t minutes = (m % hour) / minute; minutes != 0) text += std::to_string(minutes) + 'M';
  text += std::to_string((m % minute) / second);
  if (uint64_t fraction = m % second; fraction != 0) {
    std::string digits = std::to_string(fraction);
    digits.insert(0, 9 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += '.' + digits;
  }
  text += 'S';
  return String(std::string_view(text));
}

Duration d_init(int64_t nanoseconds) {
  return Duration(static_cast<long long>(nanoseconds));
}
Duration d_from_days(int64_t days) {
  return Duration::fromDays(days);
}
Duration d_from_hours(int64_t hours) {
  return Duration::fromHours(hours);
}
Duration d_from_minutes(int64_t minutes) {
  return Duration::fromMinutes(minutes);
}
Duration d_from_seconds(int64_t seconds) {
  return Duration::fromSeconds(seconds);
}
Duration d_from_milliseconds(int64_t milliseconds) {
  return Duration::fromMilliseconds(milliseconds);
}
Duration d_from_nanoseconds(int64_t nanoseconds) {
  return Duration::fromNanoseconds(nanoseconds);
}
String d_text(Duration self) {
  return self.toISOString();
}
Duration d_self(Duration self) {
  return self;
}

int d_compare(Duration self, Any other) {
  Union<Duration, None> cast = Duration::cast(other);
  if (cast.empty()) return internal::identity_order(self, other);
  int64_t a = count_of(self);
  int64_t b = count_of(cast);
  return a < b ? -1 : (a > b ? 1 : 0);
}

Any d_add(Duration self, Any other) {
  Union<Duration, None> cast = Duration::cast(other);
  if (cast.empty()) return None::value();
  return Duration(wrapped(static_cast<uint64_t>(count_of(self)) + static_cast<uint64_t>(count_of(cast))));
}
Any d_sub(Duration self, Any other) {
  Union<Duration, None> cast = Duration::cast(other);
  if (cast.empty()) return None::value();
  return Duration(wrapped(static_cast<uint64_t>(count_of(self)) - static_cast<uint64_t>(count_of(cast))));
}

int64_t d_total(Duration self) {
  return self.totalNanoseconds();
}
int64_t d_days(Duration self) {
  return self.days();
}
int64_t d_hours(Duration self) {
  return self.hours();
}
int64_t d_minutes(Duration self) {
  return self.minutes();
}
int64_t d_seconds(Duration self) {
  return self.seconds();
}
int64_t d_milliseconds(Duration self) {
  return self.milliseconds();
}
int64_t d_microseconds(Duration self) {
  return self.microseconds();
}
int64_t d_nanoseconds(Duration self) {
  return self.nanoseconds();
}

Any duration_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cls = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cls.empty()) Class_Generic(cls).object()->set_cast_mask_flag(internal::cast_bits::DURATION);
  return None::value();
}

I_Callable_Generic factory(char const* name, Duration (*function)(int64_t), char const* parameter,
                           char const* doc) {
  return internal::script_method(name, function, parameter, doc, {}, true);
}

}  // namespace

meta_method<Duration> const Duration::$fromDays("fromDays");
meta_method<Duration> const Duration::$fromHours("fromHours");
meta_method<Duration> const Duration::$fromMinutes("fromMinutes");
meta_method<Duration> const Duration::$fromSeconds("fromSeconds");
meta_method<Duration> const Duration::$fromMilliseconds("fromMilliseconds");
meta_method<Duration> const Duration::$fromNanoseconds("fromNanoseconds");
meta_method<String> const Duration::$toISOString("toISOString");
meta_property<Integer> const Duration::$$days("days");
meta_property<Integer> const Duration::$$hours("hours");
meta_property<Integer> const Duration::$$minutes("minutes");
meta_property<Integer> const Duration::$$seconds("seconds");
meta_property<Integer> const Duration::$$milliseconds("milliseconds");
meta_property<Integer> const Duration::$$microseconds("microseconds");
meta_property<Integer> const Duration::$$nanoseconds("nanoseconds");
meta_property<Integer> const Duration::$$totalNanoseconds("totalNanoseconds");
meta_field<Integer> const Duration::$_ns("_ns");

Duration::Duration()
    : Any([] {
        static Any const shared = internal::make_value_instance(getClass(), {Any(int64_t(0))});
        return shared;
      }()) {}

Duration::Duration(long long nanoseconds)
    : Any(internal::make_value_instance(getClass(), {Any(static_cast<int64_t>(nanoseconds))})) {}

Duration::Duration(std::chrono::nanoseconds span) : Duration(static_cast<long long>(span.count())) {}

Duration Duration::fromDays(long long days) {
  return Duration(static_cast<long long>(times(days, k_ns_per_day)));
}
Duration Duration::fromHours(long long hours) {
  return Duration(static_cast<long long>(times(hours, k_ns_per_hour)));
}
Duration Duration::fromMinutes(long long minutes) {
  return Duration(static_cast<long long>(times(minutes, k_ns_per_minute)));
}
Duration Duration::fromSeconds(long long seconds) {
  return Duration(static_cast<long long>(times(seconds, k_ns_per_second)));
}
Duration Duration::fromMilliseconds(long long milliseconds) {
  return Duration(static_cast<long long>(times(milliseconds, k_ns_per_millisecond)));
}
Duration Duration::fromNanoseconds(long long nanoseconds) {
  return Duration(nanoseconds);
}

long long Duration::days() const {
  return count_of(*this) / k_ns_per_day;
}
long long Duration::hours() const {
  return (count_of(*this) % k_ns_per_day) / k_ns_per_hour;
}
long long Duration::minutes() const {
  return (count_of(*this) % k_ns_per_hour) / k_ns_per_minute;
}
long long Duration::seconds() const {
  return (count_of(*this) % k_ns_per_minute) / k_ns_per_second;
}
long long Duration::milliseconds() const {
  return (count_of(*this) % k_ns_per_second) / k_ns_per_millisecond;
}
long long Duration::microseconds() const {
  return (count_of(*this) % k_ns_per_millisecond) / k_ns_per_microsecond;
}
long long Duration::nanoseconds() const {
  return count_of(*this) % k_ns_per_microsecond;
}
long long Duration::totalNanoseconds() const {
  return count_of(*this);
}

String Duration::toISOString() const {
  return duration_iso_text(count_of(*this));
}

Duration::operator std::chrono::nanoseconds() const {
  return std::chrono::nanoseconds(count_of(*this));
}

Union<Duration, None> Duration::cast(Any const& value) {
  return Union<Duration, None>(internal::cast_by_bit(value, internal::cast_bits::DURATION));
}

Class_Generic const& Duration::getClass() {
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "Duration");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    using internal::script_method;
    using internal::script_property;
    char const* self_doc = "Returns self (immutable).";
    return internal::define_value_class({
        Any("Duration"),
        description_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass()}),
        description_entry(DefClassEntries::final),
        description_entry(DefClassEntries::validator,
                          {internal::make_native_function("Duration validator", duration_validator, "cls")}),
        description_entry(DefClassEntries::module, {Any("quon")}),
        description_entry(DefClassEntries::doc,
                          {Any("A Duration represents a fixed span of time measured in nanoseconds.")}),
        description_entry(DefClassEntries::example,
                          {Any("C++"), Any("const Duration d = Duration::fromSeconds( 90 );")}),
        description_entry(DefClassEntries::example,
                          {Any("JavaScript"), Any("quon.Duration.fromSeconds( 90 )")}),
        description_entry(DefClassEntries::example, {Any("Python"), Any("quon.Duration.fromSeconds( 90 )")}),
        description_entry(DefClassEntries::methods_override,
                          {I_Cloneable::getClass(), script_method("clone", &d_self, nullptr, self_doc),
                           script_method("deepClone", &d_self, nullptr, self_doc)}),
        description_entry(
            DefClassEntries::methods,
            {script_method("__init__", &d_init, "nanoseconds", nullptr, {}, true),
             factory("fromDays", &d_from_days, "days", "Creates a duration of the given number of days."),
             factory("fromHours", &d_from_hours, "hours", "Creates a duration of the given number of hours."),
             factory("fromMinutes", &d_from_minutes, "minutes",
                     "Creates a duration of the given number of minutes."),
             factory("fromSeconds", &d_from_seconds, "seconds",
                     "Creates a duration of the given number of seconds."),
             factory("fromMilliseconds", &d_from_milliseconds, "milliseconds",
                     "Creates a duration of the given number of milliseconds."),
             factory("fromNanoseconds", &d_from_nanoseconds, "nanoseconds",
                     "Creates a duration of the given number of nanoseconds."),
             script_method("toISOString", &d_text, nullptr,
                           "Returns the ISO 8601 representation of this duration."),
             script_method("__display__", &d_text), script_method("__compare__", &d_compare),
             script_method("__add__", &d_add), script_method("__sub__", &d_sub)}),
        description_entry(
            DefClassEntries::properties,
            {script_property<Integer>("totalNanoseconds", &d_total,
                                      "The total duration expressed in nanoseconds."),
             script_property<Integer>("days", &d_days, "The days component of this duration."),
             script_property<Integer>("hours", &d_hours, "The hours component of this duration (0-23)."),
             script_property<Integer>("minutes", &d_minutes,
                                      "The minutes component of this duration (0-59)."),
             script_property<Integer>("seconds", &d_seconds,
                                      "The seconds component of this duration (0-59)."),
             script_property<Integer>("milliseconds", &d_milliseconds,
                                      "The milliseconds component of this duration (0-999)."),
             script_property<Integer>("microseconds", &d_microseconds,
                                      "The microseconds component of this duration (0-999)."),
             script_property<Integer>("nanoseconds", &d_nanoseconds,
                                      "The nanoseconds component of this duration (0-999).")}),
        description_entry(DefClassEntries::fields, {internal::value_field("_ns", 0, &Integer::getType)}),
    });
  }();
  return cls;
}

Type const& Duration::getType() {
  static Type const type{getClass()};
  return type;
}

}  // namespace quon
