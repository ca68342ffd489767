// Literal texts of values in the plain, typed, SQL and JSON dialects.
#include "zshared/values/core/value_literal.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "zshared/values/approximate/value_double.h"
#include "zshared/values/approximate/value_float.h"
#include "zshared/values/date/value_date.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace value_literal_test {
namespace {

using test::MakeValue;
using test::Utf8;

std::string Literal(const I_Value& value, uint16_t flags, uint32_t type = 0) {
  String out;
  Value2StringAlg(type ? type : value.get_Type(), &value, flags, out);
  return Utf8(out);
}

TEST(ValueLiteral, Dialects) {
  smart_ptr<I_Value> boolean = MakeValue(kTypeBoolean);
  boolean->put_Boolean(true);
  smart_ptr<I_Value> five = MakeValue(kTypeLong);
  five->put_Long(5);
  smart_ptr<I_Value> null = MakeValue(kTypeLong, true);
  smart_ptr<I_Value> pointer = MakeValue(kTypeObjectPtr);
  pointer->put_ULong(9);
  smart_ptr<I_Value> money = MakeValue(kTypeMoney);
  money->put_Double(1.5);

  struct Case {
    const I_Value* value;
    uint16_t flags;
    const char* expected;
  };
  const Case cases[] = {
      {boolean.get(), 0, "true"},
      {boolean.get(), 1, "BOOLEAN'true'"},
      {boolean.get(), 2, "BOOLEAN'true'"},
      {boolean.get(), 5, "true"},
      {five.get(), 1, "LONG'5'"},
      {five.get(), 2, "5"},
      {five.get(), 4, "5"},
      {null.get(), 0, "NULL"},
      {null.get(), 4, "null"},
      {pointer.get(), 2, "ULONG'9'"},
      {pointer.get(), 0, "9"},
      {money.get(), 1, "MONEY'1.5000'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Literal(*c.value, c.flags), c.expected) << c.expected;

  // Codes without a literal form.
  EXPECT_EQ(Literal(*five, 0, kTypeBLOB), "nullptr");
  EXPECT_EQ(Literal(*five, 4, kTypeCompound), "null");
}

TEST(ValueLiteral, AppendsToExistingText) {
  smart_ptr<I_Value> five = MakeValue(kTypeLong);
  five->put_Long(5);
  String out("x=");
  Value2StringAlg(kTypeLong, five.get(), 0, out);
  EXPECT_EQ(Utf8(out), "x=5");
}

// The display text of a double cuts values; literals must read back exactly.
TEST(ValueLiteral, RealsKeepRoundTripPrecision) {
  for (double number : {1e300, 1e-7, 0.1, -2.5, 123456789.125, 5e-324}) {
    Value_double value;
    value.put_Double(number);
    for (uint16_t flags : {0, 2, 4}) {
      const std::string text = Literal(value, flags);
      EXPECT_EQ(std::strtod(text.c_str(), nullptr), number) << text;
    }
    const std::string typed = Literal(value, 1);
    ASSERT_EQ(typed.rfind("DOUBLE'", 0), 0u) << typed;
    EXPECT_EQ(std::strtod(typed.c_str() + 7, nullptr), number) << typed;
  }
  Value_float f;
  f.put_Double(0.1);
  EXPECT_EQ(std::strtof(Literal(f, 0).c_str(), nullptr), 0.1f);
}

TEST(ValueLiteral, DatesAreQuotedForTheirDialect) {
  DTFormat format;
  format.DateFormat = kYMD;
  format.DateSep = u'-';
  Value_date date(2020, 2, 1, &format);
  EXPECT_EQ(Literal(date, 0), "'2020-02-01'");
  EXPECT_EQ(Literal(date, 2), "'2020-02-01'");
  EXPECT_EQ(Literal(date, 1), "DATE'2020-02-01'");
  EXPECT_EQ(Literal(date, 4), "\"2020-02-01\"");
  EXPECT_EQ(Literal(date, 5), "\"2020-02-01\"");
}

}  // namespace
}  // namespace value_literal_test
}  // namespace tqr
