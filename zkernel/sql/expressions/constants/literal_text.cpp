#include "zkernel/sql/expressions/constants/literal_text.h"

#include <limits>

namespace tqr {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t SkipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where the digits begin: after leading white space and a "0x" or "0X" that
// a digit follows.
size_t HexDigitsStart(std::string_view text) {
  size_t i = SkipSpace(text);
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      HexDigit(text[i + 2]) >= 0)
    i += 2;
  return i;
}

}  // namespace

int64_t ParseLLongText(std::string_view text) {
  size_t i = SkipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a magnitude so that the most negative number fits.
  constexpr uint64_t kPositiveLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  const uint64_t limit = negative ? kPositiveLimit + 1 : kPositiveLimit;
  uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  return magnitude == kPositiveLimit + 1 ? std::numeric_limits<int64_t>::min()
                                         : -static_cast<int64_t>(magnitude);
}

uint32_t ParseHexULongText(std::string_view text) {
  uint64_t const value = ParseHexULLongText(text);
  return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(value);
}

uint64_t ParseHexULLongText(std::string_view text, bool* beyond) {
  if (beyond) *beyond = false;
  uint64_t value = 0;
  for (size_t i = HexDigitsStart(text); i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) break;
    if (value > (std::numeric_limits<uint64_t>::max() >> 4)) {
      if (beyond) *beyond = true;
      return std::numeric_limits<uint64_t>::max();
    }
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}

double ParseHexRealText(std::string_view text) {
  double value = 0;
  for (size_t i = HexDigitsStart(text); i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

bool StartsWithTrue(std::u16string_view text) {
  static constexpr char16_t kUpper[] = u"TRUE";
  if (text.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    const char16_t c = text[i];
    if (c != kUpper[i] && c != static_cast<char16_t>(kUpper[i] + (u'a' - u'A'))) return false;
  }
  return true;
}

}  // namespace tqr
