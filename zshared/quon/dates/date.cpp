#include "zshared/quon/dates/date.h"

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

// The packed parts of a date value; 0, 0, 0 for a field without an integer.
struct date_parts {
  int year = 0;
  unsigned char month = 0;
  unsigned char day = 0;
};

date_parts parts_of(Any const& date) {
  Any packed = internal::value_slot(date, 0);
  if (!packed.is_kind(internal::ObjectType::INTEGER)) return {};
  uint64_t bits = static_cast<uint64_t>(Integer(packed).value());
  return {static_cast<int32_t>(static_cast<uint32_t>(bits & 0xffffffffu)),
          static_cast<unsigned char>((bits >> 32) & 0xff), static_cast<unsigned char>((bits >> 40) & 0xff)};
}

// Decimal digits of the value, left-filled with "0" to `width`.
std::string padded(long long value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

String iso_text(date_parts const& p) {
  std::string text = padded(p.year, 4);
  text += '-';
  text += padded(p.month, 2);
  text += '-';
  text += padded(p.day, 2);
  return String(std::string_view(text));
}

// The arguments arrive converted to Int32, UInt8 and UInt8; only the
// calendar ranges are left to test.
Union<Date, Computed<Date>, Error> date_init(int32_t year, uint8_t month, uint8_t day) {
  if (year != 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31) return Date(year, month, day);
  return Error(String("Invalid date: {}/{}/{}.").arg(Any(year), Any(int(month)), Any(int(day))));
}

int date_compare(Date self, Any other) {
  Union<Date, None> cast = Date::cast(other);
  if (cast.empty()) return internal::identity_order(self, other);
  date_parts a = parts_of(self);
  date_parts b = parts_of(cast);
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

String date_text(Date self) {
  return self.toISOString();
}
Date date_self(Date self) {
  return self;
}
int date_year(Date self) {
  return self.year();
}
uint8_t date_month(Date self) {
  return self.month();
}
uint8_t date_day(Date self) {
  return self.day();
}

// Marks the class and, through inheritance, its descendants as dates.
Any date_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cls = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cls.empty()) Class_Generic(cls).object()->set_cast_mask_flag(internal::cast_bits::DATE);
  return None::value();
}

}  // namespace

meta_method<String> const Date::$toISOString("toISOString");
meta_property<Integer> const Date::$$year("year");
meta_property<Integer> const Date::$$month("month");
meta_property<Integer> const Date::$$day("day");
meta_field<Integer> const Date::$_packed("_packed");

int64_t Date::pack(int year, unsigned char month, unsigned char day) noexcept {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(year)) |
                              (static_cast<uint64_t>(month) << 32) | (static_cast<uint64_t>(day) << 40));
}

Date::Date()
    : Any([] {
        static Any const shared = internal::make_value_instance(getClass(), {Any(pack(1970, 1, 1))});
        return shared;
      }()) {}

Date::Date(int year, unsigned char month, unsigned char day)
    : Any(internal::make_value_instance(getClass(), {Any(pack(year, month, day))})) {}

Date::Date(std::chrono::year_month_day date)
    : Date(static_cast<int>(date.year()), static_cast<unsigned char>(static_cast<unsigned>(date.month())),
           static_cast<unsigned char>(static_cast<unsigned>(date.day()))) {}

int Date::year() const {
  return parts_of(*this).year;
}
unsigned char Date::month() const {
  return parts_of(*this).month;
}
unsigned char Date::day() const {
  return parts_of(*this).day;
}

String Date::toISOString() const {
  return iso_text(parts_of(*this));
}

Date::operator std::chrono::year_month_day() const {
  date_parts p = parts_of(*this);
  return std::chrono::year_month_day(std::chrono::year(static_cast<int16_t>(p.year)),
                                     std::chrono::month(p.month), std::chrono::day(p.day));
}

Date Date::currentDate() {
  return Date(
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())));
}

Union<Date, None> Date::cast(Any const& value) {
  return Union<Date, None>(internal::cast_by_bit(value, internal::cast_bits::DATE));
}

Class_Generic const& Date::getClass() {
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "Date");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    using internal::script_method;
    using internal::script_property;
    char const* self_doc = "Returns self (immutable).";
    return internal::define_value_class({
        Any("Date"),
        description_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass()}),
        description_entry(DefClassEntries::validator,
                          {internal::make_native_function("Date validator", date_validator, "cls")}),
        description_entry(DefClassEntries::module, {Any("quon")}),
        description_entry(DefClassEntries::doc, {Any("A Date object represents a particular day.")}),
        description_entry(DefClassEntries::annotations,
                          {Any("@cppNativeName"), Any("std::chrono::year_month_day")}),
        description_entry(DefClassEntries::example, {Any("C++"), Any("const Date d( 2000, 12, 31 );")}),
        description_entry(DefClassEntries::example, {Any("JavaScript"), Any("quon.Date( 2000, 12, 31 )")}),
        description_entry(DefClassEntries::example, {Any("Python"), Any("quon.Date( 2000, 12, 31 )")}),
        description_entry(DefClassEntries::methods_override,
                          {I_Cloneable::getClass(), script_method("clone", &date_self, nullptr, self_doc),
                           script_method("deepClone", &date_self, nullptr, self_doc)}),
        description_entry(
            DefClassEntries::methods,
            {script_method("__compare__", &date_compare), script_method("__display__", &date_text),
             script_method("__init__", &date_init, "year, month, day", nullptr, {}, true),
             script_method("toISOString", &date_text, nullptr,
                           "Returns the ISO 8601 representation of this date.")}),
        description_entry(DefClassEntries::properties,
                          {script_property<UInt8>("day", &date_day, "The day of the month for this date."),
                           script_property<UInt8>("month", &date_month, "The month-number for the date."),
                           script_property<Int32>("year", &date_year, "The year of this date.")}),
        description_entry(DefClassEntries::fields, {internal::value_field("_packed", 0, &Integer::getType)}),
    });
  }();
  return cls;
}

Type const& Date::getType() {
  static Type const type{getClass()};
  return type;
}

}  // namespace quon
