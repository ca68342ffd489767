// Text forms of numeric payloads: plain decimal digits with a leading minus
// for negatives, "1"/"0" for booleans, and "%G" for the bare floating-point
// instances; and the widest text of each type code.
#pragma once

#include <cstdint>

namespace tqr::numtext {

// Big enough for every text form of a numeric payload and its terminator.
inline constexpr int kTextBuffer = 48;

// The widest text form of the numeric instance of a type code.
uint32_t MaxChars(uint32_t code);

int FormatBoolean(bool value, char* out);
int FormatSigned(int64_t value, char* out);
int FormatUnsigned(uint64_t value, char* out);
// "%G", cut to maxChars characters.
int FormatG(double value, int maxChars, char* out);

}  // namespace tqr::numtext
