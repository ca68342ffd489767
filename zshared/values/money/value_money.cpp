#include "zshared/values/money/value_money.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/values/core/value_text.h"

namespace tqr {

namespace {

constexpr int kMoneyTextMax = 21;

[[noreturn]] void ThrowOutOfRange() {
  throw xValueError(ERR_VALUE_INVALID, "Money amount out of range");
}

// How a text reads as an amount.
enum class TextAmount { kExact, kBeyond, kLeftToDouble };

// A decimal text (blanks, a sign, digits, a point, digits, an exponent)
// read exactly as ten-thousandths, a fifth decimal rounding half away from
// zero as put_Double rounds: through a double an amount of more than 2^53
// ten-thousandths (922337203685477, say) would lose its last digits, and the
// amounts next to either end would read as one number, 2^63 ten-thousandths,
// which stands for the highest amount. An exponent counts only with digits,
// as the double reading takes it. A text in hexadecimal, or without digits,
// is left to the double reading.
template <class Char>
TextAmount ReadAmount(const Char* text, int64_t& raw) {
  const Char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return TextAmount::kLeftToDouble;
  // The significant digits, from the first that is not 0, and the place of
  // the first one: the power of ten it counts, plus one. More digits than
  // kKept lie below the fifth decimal of any amount in the range.
  constexpr int kKept = 40;
  char kept[kKept];
  int count = 0;
  int64_t place = 0;
  bool digits = false;
  bool point = false;
  for (;; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = true;
      if (count == 0 && *p == '0') {
        if (point) --place;
        continue;
      }
      if (count < kKept) kept[count++] = static_cast<char>(*p - '0');
      if (!point) ++place;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return TextAmount::kLeftToDouble;
  if (*p == 'e' || *p == 'E') {
    const Char* e = p + 1;
    bool below = false;
    if (*e == '+' || *e == '-') below = (*e++ == '-');
    int64_t exponent = 0;
    for (; *e >= '0' && *e <= '9'; ++e)
      if (exponent < 1000000) exponent = exponent * 10 + (*e - '0');
    if (e > p + 1 && e[-1] >= '0' && e[-1] <= '9') place += below ? -exponent : exponent;
  }
  // Digit i counts 10^(place - 1 - i); the amount keeps the places down to
  // 10^-4, and the one at 10^-5 rounds it.
  if (count > 0 && place > 19) return TextAmount::kBeyond;
  unsigned __int128 scaled = 0;
  for (int64_t i = 0; count > 0 && i < place + 4; ++i) scaled = scaled * 10 + (i < count ? kept[i] : 0);
  const int64_t rounding = place + 4;
  if (rounding >= 0 && rounding < count && kept[rounding] >= 5) ++scaled;
  const unsigned __int128 highest = static_cast<unsigned __int128>(INT64_MAX) + (negative ? 1 : 0);
  if (scaled > highest) return TextAmount::kBeyond;
  const auto magnitude = static_cast<uint64_t>(scaled);
  raw = negative ? static_cast<int64_t>(uint64_t{0} - magnitude) : static_cast<int64_t>(magnitude);
  return TextAmount::kExact;
}

}  // namespace

void Value_money_imp::PutWhole(int64_t units) {
  int64_t raw;
  if (__builtin_mul_overflow(units, kMoneyScale, &raw)) ThrowOutOfRange();
  PutRaw(raw);
}

void Value_money_imp::put_Double(double v) {
  const double scaled = v * 10000.0;
  const double rounded = scaled >= 0 ? scaled + 0.5 : scaled - 0.5;
  // The ends have no double of their own: the nearest ones scale to 2^63
  // and -2^63, the first doubles past the range, and stand for the ends;
  // every double beyond lies outside. NaN fails every test.
  if (rounded == 9223372036854775808.0) {
    PutRaw(INT64_MAX);
    return;
  }
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) ThrowOutOfRange();
  if (rounded == -9223372036854775808.0) {
    PutRaw(INT64_MIN);
    return;
  }
  // Scaled as whole units and a fraction, each exact: the product of a
  // double above 2^53 ten-thousandths is no double, so 922337203685477 would
  // keep 922337203685476.9664.
  const double whole = std::trunc(v);
  const int64_t fraction = std::llround((v - whole) * 10000.0);
  int64_t raw;
  if (__builtin_mul_overflow(static_cast<int64_t>(whole), kMoneyScale, &raw) ||
      __builtin_add_overflow(raw, fraction, &raw))
    ThrowOutOfRange();
  PutRaw(raw);
}

double Value_money_imp::get_Double() const {
  // The whole units and the fraction apart, so that the sum is rounded once:
  // a count of more than 2^53 ten-thousandths is no double, and
  // 123456789012345 read through it gave 123456789012345.015625.
  return static_cast<double>(this->mValue / kMoneyScale) +
         static_cast<double>(this->mValue % kMoneyScale) / 10000.0;
}

template <class Char>
void Value_money_imp::PutText(const Char* text, double (*readDouble)(const Char*)) {
  int64_t raw = 0;
  switch (ReadAmount(text, raw)) {
    case TextAmount::kExact:
      PutRaw(raw);
      return;
    case TextAmount::kBeyond:
      ThrowOutOfRange();
    case TextAmount::kLeftToDouble:
      put_Double(readDouble(text));
      return;
  }
}

int64_t Value_money_imp::Rounded() const {
  const int64_t whole = this->mValue / kMoneyScale;
  const int64_t rest = this->mValue % kMoneyScale;
  if (rest >= kMoneyScale / 2) return whole + 1;
  if (rest <= -kMoneyScale / 2) return whole - 1;
  return whole;
}

void Value_money_imp::Increment() {
  if (this->mValue == INT64_MAX) ThrowOutOfRange();
  ++this->mValue;
}

int Value_money_imp::FormatText(char* out) const {
  // Written from the count of ten-thousandths: through a double an amount
  // above 2^53 ten-thousandths would print as a neighbour of itself.
  char text[64];
  const uint64_t magnitude = this->mValue < 0 ? uint64_t{0} - static_cast<uint64_t>(this->mValue)
                                              : static_cast<uint64_t>(this->mValue);
  int n = std::snprintf(text, sizeof text, "%s%llu.%04llu", this->mValue < 0 ? "-" : "",
                        static_cast<unsigned long long>(magnitude / kMoneyScale),
                        static_cast<unsigned long long>(magnitude % kMoneyScale));
  if (n < 0) n = 0;
  if (n > kMoneyTextMax) n = kMoneyTextMax;
  for (int i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
  return n;
}

String Value_money_imp::get_String(int limit) const {
  char text[kMoneyTextMax + 1];
  return ValueTextToString(text, FormatText(text), limit);
}

char16_t* Value_money_imp::get_String(char16_t* buffer, int max) const {
  if (!buffer || max < 1) return nullptr;
  char text[kMoneyTextMax + 1];
  return ValueTextToBuffer(text, FormatText(text), buffer, max);
}

char* Value_money_imp::get_String(char* buffer, int max) const {
  if (!buffer || max < 1) return nullptr;
  char text[kMoneyTextMax + 1];
  return ValueTextToBuffer(text, FormatText(text), buffer, max);
}

void Value_money_imp::put_String(const char* text, const char*) {
  SetNotNull();
  if (!text)
    this->mValue = 0;
  else if (numparse::StartsWithTrue(text))
    this->mValue = kMoneyScale;
  else
    PutText(text, numparse::Atof);
}

void Value_money_imp::put_String(const char16_t* text, const char16_t*) {
  SetNotNull();
  if (!text) {
    this->mValue = 0;
    return;
  }
  if (numparse::StartsWithTrue(text))
    this->mValue = kMoneyScale;
  else
    PutText(text, u_utof);
}

smart_ptr<I_Value> Value_money::Clone(bool copyData) const {
  auto* copy = new Value_money(*this);
  if (!copyData) copy->put_IsNull(true);
  copy->put_IsRemote(get_IsRemote());
  return smart_ptr<I_Value>(copy);
}

void Convert_money_llong(const I_Value* source, I_Value* target) {
  target->put_LLong(source->get_LLong());
}

void Convert_money_double(const I_Value* source, I_Value* target) {
  target->put_Double(source->get_Double());
}

}  // namespace tqr
