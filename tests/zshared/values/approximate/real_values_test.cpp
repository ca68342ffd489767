// Float and Double values: text by precision and scale, parsing, comparison,
// accessors and stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zshared/values/approximate/value_double.h"
#include "zshared/values/approximate/value_float.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace real_values_test {
namespace {

using test::Text;

TEST(RealValue, TextByPrecisionAndScale) {
  test::UseKernelStrings();
  struct Case {
    double number;
    uint16_t precision, scale;
    const char* expected;
  };
  const Case cases[] = {
      {1.5, 15, 6, "       1.500000"},
      {0, 15, 6, "       0.000000"},
      {-2.5, 15, 6, "      -2.500000"},
      {3.14159, 0, 2, "3.14"},
  };
  for (const Case& c : cases) {
    Value_double d(c.precision, c.scale);
    d.put_Double(c.number);
    EXPECT_EQ(Text(d), c.expected) << c.number;
  }
  Value_float f;
  f.put_Double(1.5);
  EXPECT_EQ(Text(f), "1.50000");
  f.put_Double(0.1);
  EXPECT_EQ(f.get_Float(), 0.1f);
  EXPECT_EQ(Text(f), "0.10000");
}

TEST(RealValue, LongTextIsCut) {
  test::UseKernelStrings();
  Value_double d;
  d.put_Double(1e300);
  EXPECT_EQ(Text(d).size(), 39u);
  EXPECT_EQ(d.get_MaxChars(), 40u);
  EXPECT_EQ(Text(d, 5), "10000");
  char buffer[8];
  EXPECT_EQ(d.get_String(buffer, 3), buffer + 3);
  EXPECT_STREQ(buffer, "100");
  EXPECT_EQ(d.get_String(buffer, 0), nullptr);
}

TEST(RealValue, ParsesText) {
  test::UseKernelStrings();
  const std::pair<const char*, double> cases[] = {
      {"TRUE", 1}, {"true", 1}, {"TrUeX", 1}, {"yes", 0}, {" 2.5e3x", 2500}, {"-0.25", -0.25}, {"", 0},
  };
  for (const auto& [text, expected] : cases) {
    Value_double d;
    d.put_String(text, nullptr);
    EXPECT_EQ(d.get_Double(), expected) << text;
    std::u16string wide(text, text + std::strlen(text));
    Value_double w;
    w.put_String(wide.c_str(), nullptr);
    EXPECT_EQ(w.get_Double(), expected) << text;
  }
}

TEST(RealValue, ComparisonIsExact) {
  Value_double a, b, nan;
  a.put_Double(0.1 + 0.2);
  b.put_Double(0.3);
  nan.put_Double(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(a.Compare(b), 1);
  EXPECT_EQ(b.Compare(a), -1);
  EXPECT_EQ(b.Compare(b), 0);
  // NaN sorts above every number and equals another NaN: the comparison is
  // an order, which sorts and indexes need.
  EXPECT_EQ(nan.Compare(b), 1);
  EXPECT_EQ(b.Compare(nan), -1);
  EXPECT_EQ(nan.Compare(nan), 0);
  Value_double infinity;
  infinity.put_Double(std::numeric_limits<double>::infinity());
  EXPECT_EQ(infinity.Compare(nan), -1);
  EXPECT_EQ(nan.Compare(infinity), 1);
  Value_float floatNaN;
  floatNaN.put_Double(std::numeric_limits<double>::quiet_NaN());
  Value_float one;
  one.put_Double(1.0);
  EXPECT_EQ(floatNaN.Compare(one), 1);
  EXPECT_EQ(one.Compare(floatNaN), -1);
  EXPECT_EQ(floatNaN.Compare(floatNaN), 0);
  Value_double_null null;
  EXPECT_EQ(b.Compare(null), 1);
  EXPECT_EQ(null.Compare(b), -1);
}

TEST(RealValue, Accessors) {
  Value_double d;
  d.put_Double(-3.99);
  EXPECT_EQ(d.get_Long(), -3);
  EXPECT_EQ(d.get_Short(), -3);
  EXPECT_EQ(d.get_LLong(), -3);
  EXPECT_TRUE(d.get_Boolean());
  d.put_Double(5e9);
  EXPECT_EQ(d.get_ULong(), static_cast<uint32_t>(5000000000ll));
  EXPECT_EQ(d.get_ULLong(), 5000000000ull);
  d.put_Boolean(true);
  EXPECT_EQ(d.get_Double(), 1.0);
  d.Increment();
  EXPECT_EQ(d.get_Double(), 2.0);
}

TEST(RealValue, NullableAndClones) {
  test::UseKernelStrings();
  Value_double_null null(10, 3);
  EXPECT_TRUE(null.get_IsNull());
  EXPECT_EQ(Text(null), "");
  char buffer[4] = {'x', 'x', 'x', 0};
  EXPECT_EQ(null.get_String(buffer, 3), buffer);
  EXPECT_EQ(buffer[0], 0);
  null.put_Short(2);
  EXPECT_FALSE(null.get_IsNull());
  smart_ptr<I_Value> clone = null.Clone(true);
  auto* approximate = static_cast<I_ValueApproximate*>(clone->QueryInterface(kIID_I_ValueApproximate));
  ASSERT_NE(approximate, nullptr);
  EXPECT_EQ(approximate->get_Precision(), 10);
  EXPECT_EQ(approximate->get_Scale(), 3);
  EXPECT_EQ(Text(*clone), "     2.000");
  EXPECT_TRUE(null.Clone(false)->get_IsNull());

  Value_double plainFromNull(0, 0);
  test::FromPacket(test::PacketOf(Value_double_null()), plainFromNull);
  EXPECT_FALSE(plainFromNull.get_IsNull());
  EXPECT_EQ(plainFromNull.get_Double(), 0.0);
}

TEST(RealValue, StoredFormsRoundTrip) {
  test::UseKernelStrings();
  for (double number : {0.0, -1.25, 1e300, 5e-324}) {
    Value_double d;
    d.put_Double(number);
    test::ExpectStoredFormsRoundTrip(d, "double " + std::to_string(number));
    Value_float_null f;
    f.put_Double(number);
    test::ExpectStoredFormsRoundTrip(f, "float " + std::to_string(number));
  }
  Value_double d;
  d.put_Double(-2.0);
  EXPECT_EQ(test::PacketOf(d), (std::vector<uint8_t>{0xC0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace real_values_test
}  // namespace tqr
