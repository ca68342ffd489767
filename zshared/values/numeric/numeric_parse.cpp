#include "zshared/values/numeric/numeric_parse.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "zshared/foundation/strings/number_text.h"

namespace tqr::numparse {

namespace {

bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

struct Scanned {
  bool negative = false;
  bool hasDigits = false;
  bool overflow = false;  // magnitude above 2^64 - 1
  uint64_t magnitude = 0;
};

Scanned ScanDecimal(const char* text) {
  Scanned s;
  if (!text) return s;
  while (IsSpace(*text)) ++text;
  if (*text == '+' || *text == '-') s.negative = (*text++ == '-');
  for (; *text >= '0' && *text <= '9'; ++text) {
    s.hasDigits = true;
    const unsigned digit = static_cast<unsigned>(*text - '0');
    if (s.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      s.overflow = true;
    else
      s.magnitude = s.magnitude * 10 + digit;
  }
  return s;
}

template <class C>
bool TrueRule(const C* text) {
  if (!text) return false;
  static const char kTrue[] = "TRUE";
  for (int i = 0; i < 4; ++i) {
    C c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<C>(c - 32);
    if (c != static_cast<C>(kTrue[i])) return false;
  }
  return true;
}

}  // namespace

bool StartsWithTrue(const char* text) {
  return TrueRule(text);
}
bool StartsWithTrue(const char16_t* text) {
  return TrueRule(text);
}

int32_t Atol(const char* text) {
  return va_atol(text);
}

uint32_t Strtoul(const char* text) {
  return va_atoul(text);
}

int64_t Atoi64(const char* text) {
  const Scanned s = ScanDecimal(text);
  constexpr uint64_t kMaxMagnitude = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (s.negative) {
    if (s.overflow || s.magnitude > kMaxMagnitude + 1) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(0ull - s.magnitude);
  }
  if (s.overflow || s.magnitude > kMaxMagnitude) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(s.magnitude);
}

bool ScanULLong(const char* text, uint64_t& value) {
  const Scanned s = ScanDecimal(text);
  if (!s.hasDigits) return false;
  if (s.overflow)
    value = std::numeric_limits<uint64_t>::max();
  else
    value = s.negative ? 0ull - s.magnitude : s.magnitude;
  return true;
}

double Atof(const char* text) {
  return va_atof(text);
}

int32_t TruncToInt32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

int64_t TruncToInt64(double x) {
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

int64_t SaturateToInt64(double x) {
  if (std::isnan(x)) return 0;
  if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(x);
}

uint64_t SaturateToUInt64(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(x);
}

uint64_t TruncToUInt64(double x) {
  if (x >= 0.0 && x < 18446744073709551616.0) return static_cast<uint64_t>(x);
  if (x < 0.0 && x > -1.0) return 0;
  return static_cast<uint64_t>(TruncToInt64(x));
}

}  // namespace tqr::numparse
