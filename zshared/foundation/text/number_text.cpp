#include "zshared/foundation/text/number_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tqr {
namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

char* Print(char* buffer, int length) { return buffer + (length > 0 ? length : 0); }

}  // namespace

int32_t va_atol(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    bool negative = SkipBlanksAndSign(p);
    bool overflow;
    uint64_t magnitude = ReadDecimal(p, negative ? 2147483648ull : 2147483647ull, &overflow);
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

char* va_ltoa(int32_t value, char* buffer) { return Print(buffer, std::sprintf(buffer, "%" PRId32, value)); }

uint32_t va_atoul(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    bool negative = SkipBlanksAndSign(p);
    bool overflow;
    uint64_t magnitude = ReadDecimal(p, 0xFFFFFFFFull, &overflow);
    if (overflow) return 0xFFFFFFFFu;
    return negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude)) : static_cast<uint32_t>(magnitude);
}

char* va_ultoa(uint32_t value, char* buffer) { return Print(buffer, std::sprintf(buffer, "%" PRIu32, value)); }

double va_atof(const char* text) { return text == nullptr ? 0.0 : std::atof(text); }

char* va_ftoa(double value, char* buffer) { return Print(buffer, std::sprintf(buffer, "%g", value)); }

int64_t va_atoll(const char* text) {
    // Base 0 reads decimal, "0x" hexadecimal and leading-0 octal, saturating on overflow.
    return text == nullptr ? 0 : std::strtoll(text, nullptr, 0);
}

char* va_lltoa(int64_t value, char* buffer) { return Print(buffer, std::sprintf(buffer, "%" PRId64, value)); }

uint64_t va_atoull(const char* text) {
    return text == nullptr ? 0 : std::strtoull(text, nullptr, 10);
}

char* va_ulltoa(uint64_t value, char* buffer) { return Print(buffer, std::sprintf(buffer, "%" PRIu64, value)); }

int32_t u_utol(const char16_t* text) {
    if (text == nullptr) return 0;
    char narrow[12];
    Narrow(text, 11, narrow);
    return va_atol(narrow);
}

char16_t* u_ltou(int32_t value, char16_t* buffer) {
    char narrow[12];
    va_ltoa(value, narrow);
    return Widen(narrow, buffer);
}

uint32_t u_ustoul(const char16_t* text) {
    if (text == nullptr) return 0;
    char narrow[11];
    Narrow(text, 10, narrow);
    return va_atoul(narrow);
}

char16_t* u_ultous(uint32_t value, char16_t* buffer) {
    char narrow[11];
    va_ultoa(value, narrow);
    return Widen(narrow, buffer);
}

double u_utof(const char16_t* text) {
    if (text == nullptr) return 0.0;
    char narrow[41];
    Narrow(text, 40, narrow);
    return std::atof(narrow);
}

char16_t* u_ftos(double value, char16_t* buffer) {
    char narrow[41];
    std::snprintf(narrow, sizeof narrow, "%g", value);
    return Widen(narrow, buffer);
}

int64_t u_utoll(const char16_t* text) {
    if (text == nullptr) return 0;
    char narrow[21];
    Narrow(text, 20, narrow);
    return std::strtoll(narrow, nullptr, 10);
}

char16_t* u_lltou(int64_t value, char16_t* buffer) {
    char narrow[21];
    va_lltoa(value, narrow);
    return Widen(narrow, buffer);
}

uint64_t u_ustoull(const char16_t* text) {
    if (text == nullptr) return 0;
    char narrow[21];
    Narrow(text, 20, narrow);
    return va_atoull(narrow);
}

char16_t* u_ulltous(uint64_t value, char16_t* buffer) {
    char narrow[21];
    va_ulltoa(value, narrow);
    return Widen(narrow, buffer);
}

namespace {

template <size_t N, typename T>
void PrintInto(char (&buffer)[N], const char* format, T value) {
    int length = std::snprintf(buffer, N, format, value);
    buffer[(length >= 0 && static_cast<size_t>(length) < N) ? length : N - 1] = 0;
}

}  // namespace

ToCharPtr::ToCharPtr(short value) { PrintInto(mBuffer, "%d", static_cast<int>(value)); }
ToCharPtr::ToCharPtr(int value) { PrintInto(mBuffer, "%d", value); }
ToCharPtr::ToCharPtr(long long value) { PrintInto(mBuffer, "%lld", value); }
ToCharPtr::ToCharPtr(unsigned short value) { PrintInto(mBuffer, "%u", static_cast<unsigned>(value)); }
ToCharPtr::ToCharPtr(unsigned int value) { PrintInto(mBuffer, "%u", value); }
ToCharPtr::ToCharPtr(unsigned long long value) { PrintInto(mBuffer, "%llu", value); }

void ToUCharPtr::Widen(const char* text) { tqr::Widen(text, mBuffer); }

ToUCharPtr::ToUCharPtr(short value) {
    char narrow[12];
    PrintInto(narrow, "%d", static_cast<int>(value));
    Widen(narrow);
}
ToUCharPtr::ToUCharPtr(int value) {
    char narrow[12];
    PrintInto(narrow, "%d", value);
    Widen(narrow);
}
ToUCharPtr::ToUCharPtr(long long value) {
    char narrow[21];
    PrintInto(narrow, "%lld", value);
    Widen(narrow);
}
ToUCharPtr::ToUCharPtr(unsigned short value) {
    char narrow[11];
    PrintInto(narrow, "%u", static_cast<unsigned>(value));
    Widen(narrow);
}
ToUCharPtr::ToUCharPtr(unsigned int value) {
    char narrow[11];
    PrintInto(narrow, "%u", value);
    Widen(narrow);
}
ToUCharPtr::ToUCharPtr(unsigned long long value) {
    char narrow[21];
    PrintInto(narrow, "%llu", value);
    Widen(narrow);
}

}  // namespace tqr
