// Numbers as text and text as numbers: the decimal (or other radix) text of
// an integer, the fixed-notation text of a double, and the readers that
// strings use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quon::internal {

// Digits of the radix (2 to 36, lower-case letters), "-" first when
// negative.
std::string integer_text(int64_t value, int radix);
std::string unsigned_text(uint64_t value, int radix);
// Fixed notation, at most six fractional digits, trailing zeros and a bare
// point dropped, a "0" right before the point dropped (0.5 gives ".5",
// -0.5 gives "-0.5"); infinities and not-a-number as "%f" writes them.
std::string float_text(double value);

// A decimal integer with an optional sign; blanks before the sign and after
// the digits are allowed, nothing else. Empty for anything else and for a
// value beyond 64 bits.
std::optional<int64_t> integer_in_text(std::u16string_view text);

}  // namespace quon::internal
