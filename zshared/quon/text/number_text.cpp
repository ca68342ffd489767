#include "zshared/quon/text/number_text.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace quon::internal {

namespace {
bool is_blank(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}
}  // namespace

std::string unsigned_text(uint64_t value, int radix) {
  if (radix < 2 || radix > 36) radix = 10;
  std::string digits;
  do {
    int d = static_cast<int>(value % static_cast<uint64_t>(radix));
    digits.push_back(static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
    value /= static_cast<uint64_t>(radix);
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string integer_text(int64_t value, int radix) {
  if (value >= 0) return unsigned_text(static_cast<uint64_t>(value), radix);
  // The magnitude of INT64_MIN does not fit a signed integer.
  return "-" + unsigned_text(0 - static_cast<uint64_t>(value), radix);
}

std::string float_text(double value) {
  char buffer[400];
  int written = std::snprintf(buffer, sizeof buffer, "%f", value);
  std::string text(buffer, written > 0 ? static_cast<std::size_t>(written) : 0);
  for (char& c : text)
    if (c == ',') c = '.';
  if (text.find('.') == std::string::npos) return text;
  if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) text = "0";
  return text;
}

std::optional<int64_t> integer_in_text(std::u16string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::size_t first_digit = i;
  uint64_t magnitude = 0;
  uint64_t const limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  while (i < n && text[i] >= u'0' && text[i] <= u'9') {
    uint64_t digit = static_cast<uint64_t>(text[i] - u'0');
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
    ++i;
  }
  if (i == first_digit) return std::nullopt;
  while (i < n && is_blank(text[i])) ++i;
  if (i != n) return std::nullopt;
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

}  // namespace quon::internal
