#include "zshared/foundation/strings/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tqr {
namespace {

TEST(NumberText, EightBitParsers) {
  EXPECT_EQ(va_atoll("0x1F"), 31);
  EXPECT_EQ(va_atoll("010"), 8);
  EXPECT_EQ(va_atoll("  -42abc"), -42);
  EXPECT_EQ(va_atoll("abc"), 0);
  EXPECT_EQ(va_atoll(nullptr), 0);
  EXPECT_EQ(va_atoull("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(va_atol("  -17x"), -17);
  EXPECT_EQ(va_atol("+5"), 5);
  // The 32-bit conversions saturate like a 32-bit long.
  EXPECT_EQ(va_atol("99999999999"), 2147483647);
  EXPECT_EQ(va_atol("-99999999999"), -2147483647 - 1);
  EXPECT_EQ(va_atol("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(va_atoul("4294967295"), 4294967295u);
  EXPECT_EQ(va_atoul("4294967296"), 4294967295u);
  EXPECT_EQ(va_atoul("-1"), 4294967295u);
  EXPECT_EQ(va_atoul(nullptr), 0u);
  EXPECT_DOUBLE_EQ(va_atof("2.5e3"), 2500.0);
}

TEST(NumberText, EightBitFormattersReturnTheTerminator) {
  char buffer[32];
  char* end = va_ltoa(-2147483647 - 1, buffer);
  EXPECT_STREQ(buffer, "-2147483648");
  EXPECT_EQ(end, buffer + 11);
  EXPECT_EQ(*end, 0);
  EXPECT_STREQ((va_ultoa(4294967295u, buffer), buffer), "4294967295");
  EXPECT_STREQ((va_lltoa(-9223372036854775807LL - 1, buffer), buffer), "-9223372036854775808");
  EXPECT_STREQ((va_ulltoa(18446744073709551615ull, buffer), buffer), "18446744073709551615");
  end = va_ftoa(0.5, buffer);
  EXPECT_STREQ(buffer, "0.5");
  EXPECT_EQ(end, buffer + 3);
}

TEST(NumberText, Utf16ParsersReadOnlyTheirLeadingUnits) {
  EXPECT_EQ(u_utoll(u"0x1F"), 0);
  EXPECT_EQ(u_utoll(u"010"), 10);
  EXPECT_EQ(u_ustoul(u"4294967295"), 4294967295u);
  // Leading blanks take none of the units: a number after them keeps its digits.
  EXPECT_EQ(u_ustoul(u" 4294967295"), 4294967295u);
  EXPECT_EQ(u_utoll(u"  \t1234567890123456789"), 1234567890123456789LL);
  EXPECT_EQ(u_ustoull(u" 18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(u_utol(u"   -2147483648"), -2147483647 - 1);
  EXPECT_EQ(u_utoll(u"   "), 0);
  EXPECT_EQ(u_utol(u"-2147483648"), -2147483647 - 1);
  EXPECT_EQ(u_utol(u"123456789012345"), 2147483647);  // 11 units still overflow
  EXPECT_EQ(u_utol(u"12\u00E93"), 12);
  EXPECT_DOUBLE_EQ(u_utof(u"1.25"), 1.25);
  EXPECT_EQ(u_ustoull(u"18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(u_utoll(nullptr), 0);
}

// Leading zeros take none of the units either; one stays for a zero, and
// all before an "x", which would make the real reader take a hexadecimal.
TEST(NumberText, Utf16ParsersSkipLeadingZeros) {
  struct Case {
    const char16_t* text;
    int32_t asLong;
    uint32_t asULong;
    int64_t asLLong;
    uint64_t asULLong;
    double asReal;
  };
  const Case cases[] = {
      {u"000000000000000000001", 1, 1, 1, 1, 1.0},
      {u"00000000000000000000000042", 42, 42, 42, 42, 42.0},
      {u"  -00000000000000000000007", -7, 4294967289u, -7, 18446744073709551609ull, -7.0},
      {u"+0000000000000000000000000009223372036854775807", 2147483647, 922337203u, 9223372036854775807LL,
       9223372036854775807ull, 9223372036854775807.0},
      {u"0000000000000000000000000", 0, 0, 0, 0, 0.0},
      {u"0000000000000000000000000000000000000000000.5", 0, 0, 0, 0, 0.5},
      {u"00x1p3", 0, 0, 0, 0, 0.0},
      {u"0x1p3", 0, 0, 0, 0, 8.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(u_utol(c.text), c.asLong);
    EXPECT_EQ(u_ustoul(c.text), c.asULong);
    EXPECT_EQ(u_utoll(c.text), c.asLLong);
    EXPECT_EQ(u_ustoull(c.text), c.asULLong);
    EXPECT_DOUBLE_EQ(u_utof(c.text), c.asReal);
  }
  // Significant digits beyond the units are still cut, as before.
  EXPECT_EQ(u_utoll(u"0001234567890123456789012"), 9223372036854775807LL);
}

TEST(NumberText, Utf16FormattersReturnPastTheLastDigit) {
  char16_t buffer[32];
  char16_t* end = u_ltou(-12, buffer);
  EXPECT_EQ(std::u16string(buffer), u"-12");
  EXPECT_EQ(end, buffer + 3);
  EXPECT_EQ(std::u16string((u_ultous(7u, buffer), buffer)), u"7");
  EXPECT_EQ(std::u16string((u_lltou(-9223372036854775807LL - 1, buffer), buffer)), u"-9223372036854775808");
  EXPECT_EQ(std::u16string((u_ulltous(18446744073709551615ull, buffer), buffer)), u"18446744073709551615");
  EXPECT_EQ(std::u16string((u_ftos(1e20, buffer), buffer)), u"1e+20");
}

TEST(NumberText, IntegerTextHolders) {
  EXPECT_STREQ(ToCharPtr(static_cast<short>(-32768)).c_str(), "-32768");
  EXPECT_STREQ(ToCharPtr(-2147483647 - 1).c_str(), "-2147483648");
  EXPECT_STREQ(ToCharPtr(-9223372036854775807LL - 1).c_str(), "-9223372036854775808");
  EXPECT_STREQ(ToCharPtr(18446744073709551615ull).c_str(), "18446744073709551615");
  EXPECT_STREQ(ToCharPtr(4294967295u).c_str(), "4294967295");
  EXPECT_EQ(std::u16string(ToUCharPtr(-2147483647 - 1).c_str()), u"-2147483648");
  EXPECT_EQ(std::u16string(ToUCharPtr(18446744073709551615ull).c_str()), u"18446744073709551615");
  EXPECT_EQ(std::u16string(ToUCharPtr(static_cast<unsigned short>(65535)).c_str()), u"65535");
  ToCharPtr copy = ToCharPtr(5);
  copy = ToCharPtr(77);
  EXPECT_STREQ(copy.c_str(), "77");
}

}  // namespace
}  // namespace tqr
