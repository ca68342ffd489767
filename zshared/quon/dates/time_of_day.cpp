#include "zshared/quon/dates/time_of_day.h"

#include <cstdlib>
#include <string>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/dates/value_class.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::DefClassEntries;
using internal::description_entry;

constexpr uint64_t k_fold_bit = uint64_t(1) << 56;
constexpr uint64_t k_offset_bit = uint64_t(1) << 57;

uint64_t packed_of(Any const& time) {
  Any packed = internal::value_slot(time, 0);
  return packed.is_kind(internal::ObjectType::INTEGER) ? static_cast<uint64_t>(Integer(packed).value()) : 0;
}

unsigned hour_of(uint64_t p) {
  return static_cast<unsigned>(p & 0xff);
}
unsigned minute_of(uint64_t p) {
  return static_cast<unsigned>((p >> 8) & 0xff);
}
unsigned second_of(uint64_t p) {
  return static_cast<unsigned>((p >> 16) & 0xff);
}
uint32_t nanoseconds_of(uint64_t p) {
  return static_cast<uint32_t>((p >> 24) & 0xffffffffu);
}

String zone_of(Any const& time) {
  Any name = internal::value_slot(time, 2);
  return name.is_kind(internal::ObjectType::STRING) ? String(name) : String();
}

// The offset when the offset bit is set and the field holds an integer.
Any offset_of(Any const& time) {
  if ((packed_of(time) & k_offset_bit) == 0) return Any();
  Any offset = internal::value_slot(time, 1);
  return offset.is_kind(internal::ObjectType::INTEGER) ? offset : Any();
}

std::string two_digits(long long value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return digits;
}

String iso_text(Any const& time) {
  uint64_t p = packed_of(time);
  std::string text = two_digits(hour_of(p)) + ':' + two_digits(minute_of(p)) + ':' + two_digits(second_of(p));
  if (uint32_t ns = nanoseconds_of(p); ns != 0) {
    std::string fraction = std::to_string(ns);
    fraction.insert(0, fraction.size() < 9 ? 9 - fraction.size() : 0, '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    text += '.' + fraction;
  }
  if (Any offset = offset_of(time); !offset.empty()) {
    int64_t seconds = Integer(offset).value();
    text += seconds < 0 ? '-' : '+';
    text += two_digits(std::llabs(seconds / 3600)) + ':' + two_digits(std::llabs((seconds / 60) % 60));
  }
  return String(std::string_view(text));
}

bool is_none(Any const& value) {
  return value.empty() || value.is_kind(internal::ObjectType::NONE);
}

// The hour, minute, second and fold arrive converted to UInt8 and the
// nanoseconds to UInt32; the offset and the zone name are tested here, since
// each may also be None.
Any time_init(uint8_t hour, uint8_t minute, uint8_t second, uint32_t nanoseconds, Any offset, Any name,
              uint8_t fold) {
  if (!is_none(offset) && Integer::cast(offset).empty()) {
    if (Error error = Error::cast(offset); error.hasError()) return error;
    internal::throw_bad_argument(Integer::getType(), offset);
  }
  if (!is_none(name) && !name.is_kind(internal::ObjectType::STRING)) {
    if (Error error = Error::cast(name); error.hasError()) return error;
    internal::throw_bad_argument(String::getType(), name);
  }
  if (hour > 23 || minute > 59 || second > 59 || nanoseconds >= 1000000000)
    return Error(String("Invalid time: {}:{}:{}.{}.")
                     .arg(Any(int(hour)), Any(int(minute)), Any(int(second)), Any(nanoseconds)));
  int64_t packed = Time::pack(hour, minute, second, nanoseconds, fold, !is_none(offset));
  return internal::make_value_instance(
      Time::getClass(), {Any(packed), is_none(offset) ? Any() : offset, is_none(name) ? Any() : name});
}

int sign_of(int c) {
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int time_compare(Time self, Any other) {
  Union<Time, None> cast = Time::cast(other);
  if (cast.empty()) return internal::identity_order(self, other);
  Any const& that = cast;
  uint64_t a = packed_of(self);
  uint64_t b = packed_of(that);
  uint64_t const parts[][2] = {{hour_of(a), hour_of(b)},
                               {minute_of(a), minute_of(b)},
                               {second_of(a), second_of(b)},
                               {nanoseconds_of(a), nanoseconds_of(b)},
                               {a >> 56, b >> 56}};
  for (auto const& pair : parts)
    if (pair[0] != pair[1]) return pair[0] < pair[1] ? -1 : 1;
  String zone_a = zone_of(self);
  String zone_b = zone_of(that);
  if (zone_a.length() > 0 && zone_b.length() > 0) {
    int c = internal::compare_objects_value(zone_a, zone_b);
    if (c != 0) return c == unordered_comparison ? c : sign_of(c);
  }
  Any offset_a = offset_of(self);
  Any offset_b = offset_of(that);
  if (offset_a.empty() || offset_b.empty())
    return offset_a.empty() == offset_b.empty() ? 0 : (offset_a.empty() ? -1 : 1);
  int c = internal::compare_objects_value(offset_a, offset_b);
  return c == unordered_comparison ? c : sign_of(c);
}

String time_text(Time self) {
  return self.toISOString();
}
Time time_self(Time self) {
  return self;
}
int time_hour(Time self) {
  return self.hour();
}
int time_minute(Time self) {
  return self.minute();
}
int time_second(Time self) {
  return self.second();
}
int64_t time_nanoseconds(Time self) {
  return self.nanoSeconds();
}
int time_fold(Time self) {
  return self.fold();
}
String time_zone(Time self) {
  return self.timeZone();
}
Any time_zone_offset(Time self) {
  Any offset = offset_of(self);
  return offset.empty() ? Any(None::value()) : offset;
}

Any time_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cls = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cls.empty()) Class_Generic(cls).object()->set_cast_mask_flag(internal::cast_bits::TIME);
  return None::value();
}

I_Callable_Generic script_constructor() {
  I_Callable_Generic made = internal::script_method(
      "__init__", &time_init, "hour, minute, second, nanoseconds, tzoff, tzname, fold", nullptr, {}, true);
  made.object()->set_defaults(
      {Any(0), Any(0), Any(0), Any(0), Any(None::value()), Any(None::value()), Any(0)});
  return made;
}

}  // namespace

int64_t Time::pack(uint8_t hour, uint8_t minute, uint8_t second, uint32_t nanoseconds, uint8_t fold,
                   bool has_offset) noexcept {
  uint64_t p =
      uint64_t(hour) | (uint64_t(minute) << 8) | (uint64_t(second) << 16) | (uint64_t(nanoseconds) << 24);
  if (fold & 1) p |= k_fold_bit;
  if (has_offset) p |= k_offset_bit;
  return static_cast<int64_t>(p);
}

Time::Time()
    : Any([] {
        static Any const shared = internal::make_value_instance(getClass(), {Any(0), Any(0), String()});
        return shared;
      }()) {}

Time::Time(uint8_t hour, uint8_t minute, uint8_t second, uint32_t nanoseconds)
    : Any(internal::make_value_instance(getClass(),
                                        {Any(pack(hour, minute, second, nanoseconds, 0, false))})) {}

Time::Time(uint8_t hour, uint8_t minute, uint8_t second, uint32_t nanoseconds, int32_t offset, String name,
           uint8_t fold)
    : Any(internal::make_value_instance(getClass(), {Any(pack(hour, minute, second, nanoseconds, fold, true)),
                                                     Any(offset), std::move(name)})) {}

Time::Time(std::chrono::hh_mm_ss<std::chrono::nanoseconds> const& split)
    : Time(static_cast<uint8_t>(split.hours().count()), static_cast<uint8_t>(split.minutes().count()),
           static_cast<uint8_t>(split.seconds().count()), static_cast<uint32_t>(split.subseconds().count())) {
}

uint8_t Time::hour() const {
  return static_cast<uint8_t>(hour_of(packed_of(*this)));
}
uint8_t Time::minute() const {
  return static_cast<uint8_t>(minute_of(packed_of(*this)));
}
uint8_t Time::second() const {
  return static_cast<uint8_t>(second_of(packed_of(*this)));
}
uint32_t Time::nanoSeconds() const {
  return nanoseconds_of(packed_of(*this));
}
uint8_t Time::fold() const {
  return (packed_of(*this) & k_fold_bit) != 0 ? 1 : 0;
}
String Time::timeZone() const {
  return zone_of(*this);
}
Union<Integer, None> Time::timeZoneOffset() const {
  return Union<Integer, None>(offset_of(*this));
}
String Time::toISOString() const {
  return iso_text(*this);
}

Time::operator std::chrono::hh_mm_ss<std::chrono::nanoseconds>() const {
  uint64_t p = packed_of(*this);
  using std::chrono::nanoseconds;
  long long total =
      ((static_cast<long long>(hour_of(p)) * 60 + minute_of(p)) * 60 + second_of(p)) * 1000000000LL +
      nanoseconds_of(p);
  return std::chrono::hh_mm_ss<nanoseconds>(nanoseconds(total));
}

Union<Time, None> Time::cast(Any const& value) {
  return Union<Time, None>(internal::cast_by_bit(value, internal::cast_bits::TIME));
}

Class_Generic const& Time::getClass() {
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "Time");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    using internal::script_method;
    using internal::script_property;
    char const* self_doc = "Returns self (immutable).";
    return internal::define_value_class({
        Any("Time"),
        description_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass()}),
        description_entry(DefClassEntries::final),
        description_entry(DefClassEntries::validator,
                          {internal::make_native_function("Time validator", time_validator, "cls")}),
        description_entry(DefClassEntries::module, {Any("quon")}),
        description_entry(DefClassEntries::doc,
                          {Any("Numbers of hours, minutes, seconds, and nanoseconds since midnight.")}),
        description_entry(DefClassEntries::annotations,
                          {Any("@cppNativeName"), Any("std::chrono::hh_mm_ss<std::chrono::nanoseconds>")}),
        description_entry(DefClassEntries::example, {Any("C++"), Any("const Time t( 12, 0, 0 );")}),
        description_entry(DefClassEntries::example, {Any("JavaScript"), Any("quon.Time( 12, 0, 0 )")}),
        description_entry(DefClassEntries::methods_override,
                          {I_Cloneable::getClass(), script_method("clone", &time_self, nullptr, self_doc),
                           script_method("deepClone", &time_self, nullptr, self_doc)}),
        description_entry(DefClassEntries::methods,
                          {script_method("__compare__", &time_compare),
                           script_method("__display__", &time_text), script_constructor(),
                           script_method("toISOString", &time_text, nullptr,
                                         "Returns the ISO 8601 representation of this time.")}),
        description_entry(
            DefClassEntries::properties,
            {script_property<Integer>("fold", &time_fold, "PEP 495."),
             script_property<Integer>("hour", &time_hour, "The hour part of the time."),
             script_property<Integer>("minute", &time_minute, "The minute part of the time."),
             script_property<Integer>("nanoSeconds", &time_nanoseconds, "The nanosecond part of the time."),
             script_property<Integer>("second", &time_second, "The second part of the time."),
             script_property<String>("timeZone", &time_zone, "Timezone abbreviation."),
             script_property<Any>("timeZoneOffset", &time_zone_offset, "Seconds East of UTC.")}),
        description_entry(DefClassEntries::fields, {internal::value_field("_packed", 0, &Integer::getType),
                                                    internal::value_field("_offset", 1, &Integer::getType),
                                                    internal::value_field("_timezone", 2, &String::getType)}),
    });
  }();
  return cls;
}

Type const& Time::getType() {
  static Type const type{getClass()};
  return type;
}

}  // namespace quon
