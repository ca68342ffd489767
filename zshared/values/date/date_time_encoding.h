// Packed forms of dates, times and date-times as the whole system stores and
// passes them. Fields are packed most significant first, so comparing two
// packed words of one kind as integers (signed for dates and date-times,
// unsigned for times) orders them chronologically.
//
// DateEncoded (32 bits):      bits 0-4 day, 5-8 month, 9-31 year (signed).
// TimeEncoded (32 bits):      bits 0-14 millisecond, 15-20 second,
//                             21-26 minute, 27-31 hour.
// DateTimeEncoded (64 bits):  high 32 bits a DateEncoded, low 32 bits a
//                             TimeEncoded.
// The word 0 is the empty date (no date).
#pragma once

#include <cstdint>

namespace tqr {

// The years the packed date's 23 signed bits hold.
inline constexpr int32_t kLowestPackedYear = -(1 << 22);
inline constexpr int32_t kHighestPackedYear = (1 << 22) - 1;

struct DateEncoded {
  int32_t encoded = 0;

  static constexpr DateEncoded Make(int32_t year, uint32_t month, uint32_t day) {
    return {static_cast<int32_t>((static_cast<uint32_t>(year) << 9) | ((month & 0xFu) << 5) | (day & 0x1Fu))};
  }
  constexpr int32_t year() const { return encoded >> 9; }  // arithmetic shift keeps the sign
  constexpr uint32_t month() const { return (static_cast<uint32_t>(encoded) >> 5) & 0xFu; }
  constexpr uint32_t day() const { return static_cast<uint32_t>(encoded) & 0x1Fu; }

  friend constexpr bool operator==(DateEncoded, DateEncoded) = default;
};

struct TimeEncoded {
  uint32_t encoded = 0;

  static constexpr TimeEncoded Make(uint32_t hour, uint32_t minute, uint32_t second, uint32_t millisecond) {
    return {((hour & 0x1Fu) << 27) | ((minute & 0x3Fu) << 21) | ((second & 0x3Fu) << 15) |
            (millisecond & 0x7FFFu)};
  }
  constexpr uint32_t hour() const { return encoded >> 27; }
  constexpr uint32_t minute() const { return (encoded >> 21) & 0x3Fu; }
  constexpr uint32_t second() const { return (encoded >> 15) & 0x3Fu; }
  constexpr uint32_t millisecond() const { return encoded & 0x7FFFu; }

  friend constexpr bool operator==(TimeEncoded, TimeEncoded) = default;
};

struct DateTimeEncoded {
  int64_t encoded = 0;

  static constexpr DateTimeEncoded Make(DateEncoded date, TimeEncoded time) {
    return {static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(date.encoded)) << 32) |
                                 time.encoded)};
  }
  constexpr DateEncoded date() const { return {static_cast<int32_t>(encoded >> 32)}; }
  constexpr TimeEncoded time() const { return {static_cast<uint32_t>(encoded)}; }

  friend constexpr bool operator==(DateTimeEncoded, DateTimeEncoded) = default;
};

}  // namespace tqr
