// The number readers of the value classes, with the platform behaviour the
// text forms are defined by: optional leading white space, an optional sign,
// decimal digits up to the first other character; no digits give 0; a number
// beyond the reader's 32-bit or 64-bit range saturates at its limit.
#pragma once

#include <cstdint>

namespace tqr::numparse {

// First four characters are T, R, U, E in any case.
bool StartsWithTrue(const char* text);
bool StartsWithTrue(const char16_t* text);

int32_t Atol(const char* text);      // 32-bit atol
uint32_t Strtoul(const char* text);  // 32-bit strtoul, base 10
int64_t Atoi64(const char* text);    // 64-bit atol
// Unsigned 64-bit scan; false (value untouched) when no number begins the text.
bool ScanULLong(const char* text, uint64_t& value);
double Atof(const char* text);

// How many UTF-16 code units the Byte reader and the money reader look at.
inline constexpr int kUnitsAtol = 11;
inline constexpr int kUnitsAtof = 40;

// Conversions of a floating-point number toward zero into integers; a NaN
// or an out-of-range number gives the lowest value of the signed type (the
// hardware's "indefinite integer"), so no conversion is undefined.
int32_t TruncToInt32(double x);
int64_t TruncToInt64(double x);
uint64_t TruncToUInt64(double x);
// The same toward zero, but beyond the range the nearest bound and a NaN 0:
// a real read as a 64-bit integer in SQL.
int64_t SaturateToInt64(double x);
// The same into the unsigned range: every number below 1 gives 0, one at
// 2^64 or above 2^64 - 1, a NaN 0.
uint64_t SaturateToUInt64(double x);

}  // namespace tqr::numparse
