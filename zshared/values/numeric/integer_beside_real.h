// The order of a whole number and a real as the numbers they are. Made a
// double, an integer beyond 2^53 would round onto its neighbours (2^53 + 1
// onto 2^53), so that one real would equal two integers that differ; here the
// real's integral part meets the integer where the real lies in the integer's
// range, and its fraction decides a tie. A real beyond the range (infinity
// too) is above or below every integer; a NaN is unordered.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>

namespace tqr {

// `bits` is a signed 64-bit number, or an unsigned one's bits when
// `isUnsigned`.
inline std::partial_ordering OrderOfIntegerAndReal(int64_t bits, bool isUnsigned, double real) {
  constexpr double kTwo63 = 9223372036854775808.0;
  constexpr double kTwo64 = 18446744073709551616.0;
  if (std::isnan(real)) return std::partial_ordering::unordered;
  double const whole = std::trunc(real);
  // The fraction's side once the integral parts tie: below a positive
  // fraction, above a negative one.
  std::partial_ordering const tie = whole < real   ? std::partial_ordering::less
                                    : whole > real ? std::partial_ordering::greater
                                                   : std::partial_ordering::equivalent;
  if (isUnsigned) {
    if (real < 0) return std::partial_ordering::greater;
    if (real >= kTwo64) return std::partial_ordering::less;
    auto const integral = static_cast<uint64_t>(whole);
    auto const number = static_cast<uint64_t>(bits);
    return number == integral ? tie : std::partial_ordering(number <=> integral);
  }
  if (real >= kTwo63) return std::partial_ordering::less;
  if (real < -kTwo63) return std::partial_ordering::greater;
  auto const integral = static_cast<int64_t>(whole);
  return bits == integral ? tie : std::partial_ordering(bits <=> integral);
}

}  // namespace tqr
