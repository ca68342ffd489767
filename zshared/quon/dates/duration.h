// Durations: a fixed span of time, a signed count of nanoseconds with no
// calendar meaning (a day is always 86400 seconds), immutable. A Duration is
// an instance of the class "Duration" (module "quon") whose one field "_ns"
// (slot 0, Integer) holds the count; a field without an integer reads as 0.
// The components are taken by division truncating toward zero, so a
// negative span has negative (or zero) components. Factories, sums and
// differences that leave the 64-bit range wrap around (two's complement)
// rather than fail.
#pragma once

#include <chrono>
#include <cstdint>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"

namespace quon {

class Duration : public I_Cloneable, public I_Immutable {
 public:
  // The shared zero Duration.
  Duration();
  explicit Duration(long long nanoseconds);
  Duration(std::chrono::nanoseconds span);
  Duration(Duration const& o) noexcept : Any(static_cast<Any const&>(o)), I_Cloneable(), I_Immutable() {}
  Duration(Duration&& o) noexcept : Any(std::move(static_cast<Any&>(o))), I_Cloneable(), I_Immutable() {}
  Duration& operator=(Duration const& o) noexcept {
    Any::operator=(static_cast<Any const&>(o));
    return *this;
  }
  Duration& operator=(Duration&& o) noexcept {
    Any::operator=(std::move(static_cast<Any&>(o)));
    return *this;
  }
  // Adopts a value known to be a duration.
  explicit Duration(Any const& value) noexcept : Any(value) {}

  static Duration fromDays(long long days);
  static Duration fromHours(long long hours);
  static Duration fromMinutes(long long minutes);
  static Duration fromSeconds(long long seconds);
  static Duration fromMilliseconds(long long milliseconds);
  static Duration fromNanoseconds(long long nanoseconds);

  long long days() const;
  long long hours() const;
  long long minutes() const;
  long long seconds() const;
  long long milliseconds() const;
  long long microseconds() const;
  long long nanoseconds() const;
  long long totalNanoseconds() const;
  // The ISO 8601 duration: "-" for a negative span, "P", the days and "D"
  // when there are any, "T", the hours and minutes when not 0, then the
  // seconds with a fraction of up to nine digits, and "S".
  String toISOString() const;
  operator std::chrono::nanoseconds() const;

  // The names of the script members and of the field.
  static meta_method<Duration> const $fromDays;
  static meta_method<Duration> const $fromHours;
  static meta_method<Duration> const $fromMinutes;
  static meta_method<Duration> const $fromSeconds;
  static meta_method<Duration> const $fromMilliseconds;
  static meta_method<Duration> const $fromNanoseconds;
  static meta_method<String> const $toISOString;
  static meta_property<Integer> const $$days;
  static meta_property<Integer> const $$hours;
  static meta_property<Integer> const $$minutes;
  static meta_property<Integer> const $$seconds;
  static meta_property<Integer> const $$milliseconds;
  static meta_property<Integer> const $$microseconds;
  static meta_property<Integer> const $$nanoseconds;
  static meta_property<Integer> const $$totalNanoseconds;
  static meta_field<Integer> const $_ns;

  static Union<Duration, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
};

}  // namespace quon
