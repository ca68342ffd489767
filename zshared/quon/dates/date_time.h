// Date-times: a calendar date and a time of day, immutable. A DateTime is an
// instance of the class "DateTime" (module "quon") with two fields, "_date"
// (slot 0, a Date) and "_time" (slot 1, a Time); it shares the Date and Time
// objects it is made of. Its text form is the ISO 8601 date, "T" and the
// time; a field holding anything but a Date (a Time) reads as the default.
#pragma once

#include <chrono>
#include <string_view>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"
#include "zshared/quon/dates/date.h"
#include "zshared/quon/dates/time_of_day.h"

namespace quon {

class DateTime : public I_Cloneable, public I_Immutable {
 public:
  // The shared default: 1970-01-01 with the default time.
  DateTime();
  DateTime(Date date, Time time);
  // A time point counted in 100-nanosecond ticks, as UTC with offset 0.
  DateTime(std::chrono::system_clock::time_point point);
  DateTime(DateTime const& o) noexcept : Any(static_cast<Any const&>(o)), I_Cloneable(), I_Immutable() {}
  DateTime(DateTime&& o) noexcept : Any(std::move(static_cast<Any&>(o))), I_Cloneable(), I_Immutable() {}
  DateTime& operator=(DateTime const& o) noexcept {
    Any::operator=(static_cast<Any const&>(o));
    return *this;
  }
  DateTime& operator=(DateTime&& o) noexcept {
    Any::operator=(std::move(static_cast<Any&>(o)));
    return *this;
  }
  // Adopts a value known to be a date-time.
  explicit DateTime(Any const& value) noexcept : Any(value) {}

  // The parts as held, or the defaults when a field holds no Date (Time).
  Date date() const;
  Time time() const;
  String toISOString() const;
  // The fields read as UTC: the offset and the fold are not applied.
  operator std::chrono::system_clock::time_point() const;

  // Reads "YYYY-MM-DD?HH:MM:SS" at fixed positions, then an optional
  // fraction and an optional offset ("Z", "+HH", "+HHMM", "+HH:MM"): the
  // DateTime, or the Error "Too short string." or "Invalid timezone: {}.".
  static Union<DateTime, Computed<DateTime>, Error> fromISOString(std::string_view text);
  static Union<DateTime, Computed<DateTime>, Error> fromISOString(String const& text);
  // The UTC date and time of whole seconds since 1970-01-01T00:00:00Z.
  static DateTime fromEpochUTC(long long seconds);
  // fromEpochUTC of the current time in whole seconds.
  static DateTime currentDateTimeUTC();

  // The names of the script members and of the fields.
  static meta_method<DateTime> const $fromISOString;
  static meta_method<String> const $toISOString;
  static meta_property<Date> const $$date;
  static meta_property<Time> const $$time;
  static meta_field<Date> const $_date;
  static meta_field<Time> const $_time;

  static Union<DateTime, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
};

}  // namespace quon
