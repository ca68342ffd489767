// The clocks of the system: wall clock, monotonic durations, a high-resolution
// stamp, and the current local date and time, unpacked or packed.
#pragma once

#include <cstdint>

namespace tqr {

// Microseconds since 1970-01-01 00:00 UTC by the wall clock.
uint64_t GetUnixTime_Microseconds();

// Whole milliseconds of the monotonic clock; the origin is arbitrary.
uint64_t GetTimeStamp_Milliseconds();

// 100-nanosecond units since 1970-01-01 UTC: starts at the wall clock on the
// first call and advances with the monotonic clock from then on.
uint64_t GetMagicTimeStamp();

// Seconds since 1970-01-01 of the current LOCAL time read as if it were UTC.
int64_t GetUnixTimeStamp();

void GetCurrentDate(int& year, unsigned short& month, unsigned short& day);
int GetCurrentDate();  // packed as a DateEncoded

void GetCurrTime(unsigned short& hour, unsigned short& minute, unsigned short& second,
                 unsigned short& millisecond);

void GetCurrentDateTime(int& year, unsigned short& month, unsigned short& day, unsigned short& hour,
                        unsigned short& minute, unsigned short& second, unsigned short& millisecond);
int64_t GetCurrentDateTime();  // packed as a DateTimeEncoded

}  // namespace tqr
