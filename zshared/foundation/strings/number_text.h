// Numbers to and from 8-bit and UTF-16 text. Formatters write into a caller
// buffer large enough for the text and return a pointer to the terminating
// zero they wrote; parsers return 0 for a null text. 32-bit conversions clamp
// to their range as the platform's 32-bit `long` would. The UTF-16 parsers
// read at most a fixed number of leading code units (see each function).
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

int32_t va_atol(const char* text);  // leading blanks, optional sign, digits
char* va_ltoa(int32_t value, char* buffer);
uint32_t va_atoul(const char* text);  // base 10, a minus sign negates modulo 2^32
char* va_ultoa(uint32_t value, char* buffer);
double va_atof(const char* text);
char* va_ftoa(double value, char* buffer);  // "%g"
int64_t va_atoll(const char* text);         // decimal, hex after "0x", octal after a leading 0
char* va_lltoa(int64_t value, char* buffer);
uint64_t va_atoull(const char* text);  // decimal
char* va_ulltoa(uint64_t value, char* buffer);

int32_t u_utol(const char16_t* text);  // first 11 code units
char16_t* u_ltou(int32_t value, char16_t* buffer);
uint32_t u_ustoul(const char16_t* text);  // first 10 code units
char16_t* u_ultous(uint32_t value, char16_t* buffer);
double u_utof(const char16_t* text);  // first 40 code units
char16_t* u_ftos(double value, char16_t* buffer);
// The shortest text that reads back as the same number, of a double, or of a
// float when `single` (its own digits, not its double's): 1234567.5, 0.1,
// 1e+300, -0, inf, nan. At most 24 units and the terminating zero.
char16_t* u_ftos_shortest(double value, bool single, char16_t* buffer);
// The same text as a string of its own.
String ShortestNumberText(double value, bool single);
int64_t u_utoll(const char16_t* text);  // first 20 code units, decimal only
char16_t* u_lltou(int64_t value, char16_t* buffer);
uint64_t u_ustoull(const char16_t* text);  // first 20 code units
char16_t* u_ulltous(uint64_t value, char16_t* buffer);

// The decimal text of one integer in a buffer of its own, of 8-bit (C char)
// or UTF-16 (C char16_t) units.
template <class C>
class IntegerText {
 public:
  explicit IntegerText(short value);
  explicit IntegerText(int value);
  explicit IntegerText(long long value);
  explicit IntegerText(unsigned short value);
  explicit IntegerText(unsigned int value);
  explicit IntegerText(unsigned long long value);

  const C* c_str() const { return mBuffer; }

 private:
  template <class T>
  void Print(const char* format, T value);

  C mBuffer[22];
};

extern template class IntegerText<char>;
extern template class IntegerText<char16_t>;

using ToCharPtr = IntegerText<char>;
using ToUCharPtr = IntegerText<char16_t>;

}  // namespace tqr
