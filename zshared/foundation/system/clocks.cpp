#include "zshared/foundation/system/clocks.h"

#include <chrono>

namespace tqr {
namespace {

template <class Clock, class Unit>
uint64_t Since(typename Clock::time_point epoch_of_clock = {}) {
  return static_cast<uint64_t>(std::chrono::duration_cast<Unit>(Clock::now() - epoch_of_clock).count());
}

using HundredNanos = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;

}  // namespace

uint64_t GetUnixTime_Microseconds() {
  return Since<std::chrono::system_clock, HundredNanos>() / 10;
}

uint64_t GetTimeStamp_Milliseconds() {
  return Since<std::chrono::steady_clock, std::chrono::milliseconds>();
}

uint64_t GetMagicTimeStamp() {
  // The base ties the monotonic clock to the wall clock once per process.
  static const uint64_t base =
      Since<std::chrono::system_clock, HundredNanos>() - Since<std::chrono::steady_clock, HundredNanos>();
  return base + Since<std::chrono::steady_clock, HundredNanos>();
}

}  // namespace tqr
