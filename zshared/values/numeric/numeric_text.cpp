#include "zshared/values/numeric/numeric_text.h"

#include <charconv>
#include <cstdio>

namespace tqr::numtext {

uint32_t MaxChars(uint32_t code) {
  switch (code) {
    case 2:
      return 7;
    case 3:
      return 3;
    case 4:
      return 6;
    case 5:
      return 5;
    case 6:
    case 8:
    case 16:
      return 11;
    case 7:
    case 9:
    case 17:
    case 30:
      return 10;
    case 10:
    case 11:
    case 18:
    case 37:
    case 12:
      return 20;
    case 13:
      return 40;
    default:
      return 20;
  }
}

int FormatBoolean(bool value, char* out) {
  out[0] = value ? '1' : '0';
  out[1] = 0;
  return 1;
}

int FormatSigned(int64_t value, char* out) {
  const auto result = std::to_chars(out, out + kTextBuffer - 1, value);
  *result.ptr = 0;
  return static_cast<int>(result.ptr - out);
}

int FormatUnsigned(uint64_t value, char* out) {
  const auto result = std::to_chars(out, out + kTextBuffer - 1, value);
  *result.ptr = 0;
  return static_cast<int>(result.ptr - out);
}

int FormatG(double value, int maxChars, char* out) {
  int n = std::snprintf(out, static_cast<size_t>(maxChars) + 1, "%G", value);
  if (n < 0) n = 0;
  if (n > maxChars) n = maxChars;
  out[n] = 0;
  return n;
}

}  // namespace tqr::numtext
