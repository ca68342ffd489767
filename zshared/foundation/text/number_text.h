// Numbers to and from 8-bit and UTF-16 text. Formatters write into a caller
// buffer large enough for the text and return a pointer to the terminating
// zero they wrote; parsers return 0 for a null text. 32-bit conversions clamp
// to their range as the platform's 32-bit `long` would. The UTF-16 parsers
// read at most a fixed number of leading code units (see each function).
#pragma once

#include <cstdint>

namespace tqr {

int32_t va_atol(const char* text);         // leading blanks, optional sign, digits
char* va_ltoa(int32_t value, char* buffer);
uint32_t va_atoul(const char* text);       // base 10, a minus sign negates modulo 2^32
char* va_ultoa(uint32_t value, char* buffer);
double va_atof(const char* text);
char* va_ftoa(double value, char* buffer);  // "%g"
int64_t va_atoll(const char* text);        // decimal, hex after "0x", octal after a leading 0
char* va_lltoa(int64_t value, char* buffer);
uint64_t va_atoull(const char* text);      // decimal
char* va_ulltoa(uint64_t value, char* buffer);

int32_t u_utol(const char16_t* text);      // first 11 code units
char16_t* u_ltou(int32_t value, char16_t* buffer);
uint32_t u_ustoul(const char16_t* text);   // first 10 code units
char16_t* u_ultous(uint32_t value, char16_t* buffer);
double u_utof(const char16_t* text);       // first 40 code units
char16_t* u_ftos(double value, char16_t* buffer);
int64_t u_utoll(const char16_t* text);     // first 20 code units, decimal only
char16_t* u_lltou(int64_t value, char16_t* buffer);
uint64_t u_ustoull(const char16_t* text);  // first 20 code units
char16_t* u_ulltous(uint64_t value, char16_t* buffer);

// The decimal text of one integer in an 8-bit buffer of its own.
class ToCharPtr {
public:
    explicit ToCharPtr(short value);
    explicit ToCharPtr(int value);
    explicit ToCharPtr(long long value);
    explicit ToCharPtr(unsigned short value);
    explicit ToCharPtr(unsigned int value);
    explicit ToCharPtr(unsigned long long value);

    const char* c_str() const { return mBuffer; }

private:
    char mBuffer[22];
};

// The decimal text of one integer in a UTF-16 buffer of its own.
class ToUCharPtr {
public:
    explicit ToUCharPtr(short value);
    explicit ToUCharPtr(int value);
    explicit ToUCharPtr(long long value);
    explicit ToUCharPtr(unsigned short value);
    explicit ToUCharPtr(unsigned int value);
    explicit ToUCharPtr(unsigned long long value);

    const char16_t* c_str() const { return mBuffer; }

private:
    void Widen(const char* text);
    char16_t mBuffer[21];
};

}  // namespace tqr
