#include "zshared/foundation/strings/number_text.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace tqr {
namespace {

bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Leading blanks and an optional sign; returns true for a minus sign.
bool SkipBlanksAndSign(const char*& p) {
  while (IsBlank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  return negative;
}

// Decimal digits saturating at `limit`; *overflow is set when it was passed.
uint64_t ReadDecimal(const char*& p, uint64_t limit, bool* overflow) {
  uint64_t value = 0;
  *overflow = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    uint64_t digit = static_cast<uint64_t>(*p - '0');
    if (value > (limit - digit) / 10) {
      *overflow = true;
      value = limit;
    } else if (!*overflow) {
      value = value * 10 + digit;
    }
  }
  return value;
}

// Copies at most `limit` leading code units into an 8-bit buffer; anything
// outside ASCII becomes a character that no number contains.
void Narrow(const char16_t* text, size_t limit, char* out) {
  size_t i = 0;
  for (; i < limit && text[i] != 0; ++i) out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '\x7F';
  out[i] = 0;
}

char16_t* Widen(const char* text, char16_t* out) {
  size_t i = 0;
  for (; text[i] != 0; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[i] = 0;
  return out + i;
}

char* Print(char* buffer, int length) {
  return buffer + (length > 0 ? length : 0);
}

// A UTF-16 text read by an 8-bit reader from at most Units code units after
// its leading blanks and the leading zeros of its number, which change no
// number: counted among the units they would cut its last digits off. One
// zero stays before a point or the text's end ("0.5", "0"), and all before
// an "x", which an "0x" would make a hexadecimal real. A null text reads as 0.
template <size_t Units, class Read>
auto ReadNarrow(const char16_t* text, Read read) -> decltype(read("")) {
  if (text == nullptr) return 0;
  while (*text < 0x80 && IsBlank(static_cast<char>(*text)) && *text != 0) ++text;
  char narrow[Units + 1];
  size_t sign = 0;
  if (*text == u'-' || *text == u'+') narrow[sign++] = static_cast<char>(*text++);
  const char16_t* digits = text;
  while (*digits == u'0') ++digits;
  if (digits != text) {
    if (*digits >= u'0' && *digits <= u'9')
      text = digits;
    else if (*digits != u'x' && *digits != u'X')
      text = digits - 1;
  }
  Narrow(text, Units - sign, narrow + sign);
  return read(narrow);
}

// A number written by an 8-bit writer, widened into buffer; returns the end.
template <class T>
char16_t* WriteWide(T value, char* (*write)(T, char*), char16_t* buffer) {
  char narrow[48];
  write(value, narrow);
  return Widen(narrow, buffer);
}

int64_t ReadDecimalLLong(const char* text) {
  return std::strtoll(text, nullptr, 10);
}

}  // namespace

int32_t va_atol(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  bool negative = SkipBlanksAndSign(p);
  bool overflow;
  uint64_t magnitude = ReadDecimal(p, negative ? 2147483648ull : 2147483647ull, &overflow);
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

char* va_ltoa(int32_t value, char* buffer) {
  return Print(buffer, std::sprintf(buffer, "%" PRId32, value));
}

uint32_t va_atoul(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  bool negative = SkipBlanksAndSign(p);
  bool overflow;
  uint64_t magnitude = ReadDecimal(p, 0xFFFFFFFFull, &overflow);
  if (overflow) return 0xFFFFFFFFu;
  return negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude))
                  : static_cast<uint32_t>(magnitude);
}

char* va_ultoa(uint32_t value, char* buffer) {
  return Print(buffer, std::sprintf(buffer, "%" PRIu32, value));
}

double va_atof(const char* text) {
  return text == nullptr ? 0.0 : std::atof(text);
}

char* va_ftoa(double value, char* buffer) {
  return Print(buffer, std::sprintf(buffer, "%g", value));
}

int64_t va_atoll(const char* text) {
  // Base 0 reads decimal, "0x" hexadecimal and leading-0 octal, saturating on overflow.
  return text == nullptr ? 0 : std::strtoll(text, nullptr, 0);
}

char* va_lltoa(int64_t value, char* buffer) {
  return Print(buffer, std::sprintf(buffer, "%" PRId64, value));
}

uint64_t va_atoull(const char* text) {
  return text == nullptr ? 0 : std::strtoull(text, nullptr, 10);
}

char* va_ulltoa(uint64_t value, char* buffer) {
  return Print(buffer, std::sprintf(buffer, "%" PRIu64, value));
}

int32_t u_utol(const char16_t* text) {
  return ReadNarrow<11>(text, va_atol);
}
char16_t* u_ltou(int32_t value, char16_t* buffer) {
  return WriteWide(value, va_ltoa, buffer);
}
uint32_t u_ustoul(const char16_t* text) {
  return ReadNarrow<10>(text, va_atoul);
}
char16_t* u_ultous(uint32_t value, char16_t* buffer) {
  return WriteWide(value, va_ultoa, buffer);
}
double u_utof(const char16_t* text) {
  return ReadNarrow<40>(text, va_atof);
}
char16_t* u_ftos(double value, char16_t* buffer) {
  return WriteWide(value, va_ftoa, buffer);
}
char16_t* u_ftos_shortest(double value, bool single, char16_t* buffer) {
  char narrow[32];
  std::to_chars_result const written =
      single ? std::to_chars(narrow, narrow + sizeof narrow - 1, static_cast<float>(value))
             : std::to_chars(narrow, narrow + sizeof narrow - 1, value);
  *written.ptr = 0;
  return Widen(narrow, buffer);
}

String ShortestNumberText(double value, bool single) {
  char16_t units[32];
  return String(units, u_ftos_shortest(value, single, units));
}
int64_t u_utoll(const char16_t* text) {
  return ReadNarrow<20>(text, ReadDecimalLLong);
}
char16_t* u_lltou(int64_t value, char16_t* buffer) {
  return WriteWide(value, va_lltoa, buffer);
}
uint64_t u_ustoull(const char16_t* text) {
  return ReadNarrow<20>(text, va_atoull);
}
char16_t* u_ulltous(uint64_t value, char16_t* buffer) {
  return WriteWide(value, va_ulltoa, buffer);
}

template <class C>
template <class T>
void IntegerText<C>::Print(const char* format, T value) {
  char text[sizeof mBuffer / sizeof(C)];
  const int length = std::snprintf(text, sizeof text, format, value);
  text[(length >= 0 && static_cast<size_t>(length) < sizeof text) ? length : sizeof text - 1] = 0;
  if constexpr (std::is_same_v<C, char>)
    std::memcpy(mBuffer, text, sizeof text);
  else
    Widen(text, mBuffer);
}

template <class C>
IntegerText<C>::IntegerText(short value) {
  Print("%d", static_cast<int>(value));
}
template <class C>
IntegerText<C>::IntegerText(int value) {
  Print("%d", value);
}
template <class C>
IntegerText<C>::IntegerText(long long value) {
  Print("%lld", value);
}
template <class C>
IntegerText<C>::IntegerText(unsigned short value) {
  Print("%u", static_cast<unsigned>(value));
}
template <class C>
IntegerText<C>::IntegerText(unsigned int value) {
  Print("%u", value);
}
template <class C>
IntegerText<C>::IntegerText(unsigned long long value) {
  Print("%llu", value);
}

template class IntegerText<char>;
template class IntegerText<char16_t>;

}  // namespace tqr
