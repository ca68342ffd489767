// Times of day: hours, minutes, seconds and nanoseconds since midnight, an
// optional offset in seconds east of UTC, a zone abbreviation and the fold
// flag that tells the earlier (0) from the later (1) of two equal wall-clock
// readings around a backward clock change. A Time is an instance of the class
// "Time" (module "quon") with three fields: "_packed" (slot 0, Integer),
// "_offset" (slot 1, Integer or none; read only when the offset bit is set)
// and "_timezone" (slot 2, String or none). The packed integer:
//
//   bits 0-7    hour
//   bits 8-15   minute
//   bits 16-23  second
//   bits 24-55  nanoseconds, unsigned 32-bit
//   bit  56     fold
//   bit  57     offset present
//   bits 58-63  zero
//
// A field without an integer reads as 0. The native constructors store what
// they are given, cut to these widths; the script constructor checks ranges.
#pragma once

#include <chrono>
#include <cstdint>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"

namespace quon {

class Time : public I_Cloneable, public I_Immutable {
 public:
  // The shared default time: 00:00:00 without offset.
  Time();
  Time(uint8_t hour, uint8_t minute, uint8_t second, uint32_t nanoseconds);
  Time(uint8_t hour, uint8_t minute, uint8_t second, uint32_t nanoseconds, int32_t offset, String name,
       uint8_t fold);
  // The split's parts; its sign is ignored.
  Time(std::chrono::hh_mm_ss<std::chrono::nanoseconds> const& split);
  Time(Time const& o) noexcept : Any(static_cast<Any const&>(o)), I_Cloneable(), I_Immutable() {}
  Time(Time&& o) noexcept : Any(std::move(static_cast<Any&>(o))), I_Cloneable(), I_Immutable() {}
  Time& operator=(Time const& o) noexcept {
    Any::operator=(static_cast<Any const&>(o));
    return *this;
  }
  Time& operator=(Time&& o) noexcept {
    Any::operator=(std::move(static_cast<Any&>(o)));
    return *this;
  }
  // Adopts a value known to be a time.
  explicit Time(Any const& value) noexcept : Any(value) {}

  uint8_t hour() const;
  uint8_t minute() const;
  uint8_t second() const;
  uint32_t nanoSeconds() const;
  uint8_t fold() const;
  // The abbreviation, or the empty string.
  String timeZone() const;
  // None without an offset.
  Union<Integer, None> timeZoneOffset() const;
  // "HH:MM:SS", then "." and the nanoseconds without trailing zeros when
  // there are any, then the signed offset "+HH:MM" when there is one.
  String toISOString() const;
  // Offset, abbreviation and fold are dropped.
  operator std::chrono::hh_mm_ss<std::chrono::nanoseconds>() const;

  static Union<Time, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();

  static int64_t pack(uint8_t hour, uint8_t minute, uint8_t second, uint32_t nanoseconds, uint8_t fold,
                      bool has_offset) noexcept;
};

}  // namespace quon
