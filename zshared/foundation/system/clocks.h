// The clocks of the system: wall clock, monotonic durations and a
// high-resolution stamp. Local calendar readings live with the date values.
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

}  // namespace tqr
