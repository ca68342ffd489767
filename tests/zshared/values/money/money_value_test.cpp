// Money values: scaling, rounding, text, overflow and stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/money/value_money.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

using test::MakeValue;
using test::Text;

int64_t Raw(const I_Value& v) {
  int64_t raw;
  std::memcpy(&raw, v.begin(), 8);
  return raw;
}

TEST(MoneyValue, Scaling) {
  test::UseKernelStrings();
  Value_money m;
  m.put_Double(12.34);
  EXPECT_EQ(Raw(m), 123400);
  EXPECT_EQ(Text(m), "12.3400");
  m.put_Double(0.00005);
  EXPECT_EQ(Raw(m), 1);
  m.put_Double(-0.00005);
  EXPECT_EQ(Raw(m), -1);
  EXPECT_EQ(Text(m), "-0.0001");
  m.put_Long(5);
  EXPECT_EQ(Raw(m), 5);
  m.put_Medium(5);
  EXPECT_EQ(Raw(m), 50000);
  EXPECT_EQ(m.get_Long(), 50000);
  m.put_ULLong(3);
  EXPECT_EQ(Raw(m), 30000);
}

TEST(MoneyValue, RoundsHalfAwayFromZero) {
  const std::pair<double, int64_t> cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {0.5, 1}};
  for (const auto& [amount, whole] : cases) {
    Value_money m;
    m.put_Double(amount);
    EXPECT_EQ(m.get_LLong(), whole) << amount;
    EXPECT_EQ(m.get_Short(), whole) << amount;
  }
}

TEST(MoneyValue, Text) {
  test::UseKernelStrings();
  const std::pair<const char*, const char*> cases[] = {
      {"true", "1.0000"},
      {"1e3", "1000.0000"},
      {"abc", "0.0000"},
      {"-7.25", "-7.2500"},
  };
  for (const auto& [in, out] : cases) {
    Value_money m;
    m.put_String(in, nullptr);
    EXPECT_EQ(Text(m), out) << in;
    std::u16string wide(in, in + std::strlen(in));
    Value_money w;
    w.put_String(wide.c_str(), nullptr);
    EXPECT_EQ(Text(w), out) << in;
  }
  Value_money m;
  m.put_Double(12.34);
  EXPECT_EQ(Text(m, 4), "12.3");
  EXPECT_EQ(m.get_MaxChars(), 21u);
  EXPECT_EQ(m.get_Length(), 7u);
}

TEST(MoneyValue, ConversionsWithIntegers) {
  smart_ptr<I_Value> seven = MakeValue(kTypeLong);
  seven->put_Long(7);
  smart_ptr<I_Value> money = MakeValue(kTypeMoney);
  money->Assign(*seven);
  EXPECT_EQ(Text(*money), "7.0000");

  money->put_Double(2.5);
  smart_ptr<I_Value> whole = MakeValue(kTypeLong);
  whole->Assign(*money);
  EXPECT_EQ(whole->get_Long(), 3);

  smart_ptr<I_Value> real = MakeValue(kTypeDouble);
  real->Assign(*money);
  EXPECT_EQ(real->get_Double(), 2.5);
}

TEST(MoneyValue, CountersAndNull) {
  Value_money m;
  m.Init();
  m.Increment();
  EXPECT_EQ(Raw(m), 2);

  Value_money_null null;
  EXPECT_TRUE(null.get_IsNull());
  EXPECT_EQ(null.Compare(m), -1);
  EXPECT_EQ(null.Compare(Value_money_null()), 0);
  EXPECT_EQ(m.Compare(null), 1);
  null.put_Boolean(true);
  EXPECT_FALSE(null.get_IsNull());
  EXPECT_EQ(Raw(null), 0);
}

// Amounts that do not fit the 64-bit count raise instead of wrapping.
TEST(MoneyValue, OverflowRaises) {
  Value_money m;
  m.put_Double(1.0);
  const int64_t before = Raw(m);
  EXPECT_THROW(m.put_LLong(std::numeric_limits<int64_t>::max() / 1000), xValueError);
  EXPECT_THROW(m.put_ULLong(std::numeric_limits<uint64_t>::max() / 2), xValueError);
  EXPECT_THROW(m.put_Double(1e300), xValueError);
  EXPECT_THROW(m.put_Double(std::numeric_limits<double>::quiet_NaN()), xValueError);
  EXPECT_THROW(m.put_String("1e20", nullptr), xValueError);
  EXPECT_EQ(Raw(m), before);
  m.put_Long(0);
  m.put_LLong(922337203685477);  // the largest whole amount
  EXPECT_EQ(m.get_LLong(), 922337203685477);
  m.FromBinaryRepresentation(reinterpret_cast<const char*>(&kMax));
  EXPECT_THROW(m.Increment(), xValueError);
}

// Both limits of the count go in from the doubles nearest them and print
// digit for digit; the next double past either is refused.
TEST(MoneyValue, LimitsStoreAndPrintExactly) {
  test::UseKernelStrings();
  struct Case {
    double amount;
    int64_t raw;
    const char* text;
  };
  const Case cases[] = {
      {922337203685477.5807, kMax, "922337203685477.5807"},
      {-922337203685477.5808, std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
      {900000000000000.125, 9000000000000001250, "900000000000000.1250"},
      {-0.0001, -1, "-0.0001"},
      {0.0, 0, "0.0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Value_money m;
    m.put_Double(c.amount);
    EXPECT_EQ(Raw(m), c.raw);
    EXPECT_EQ(Text(m), c.text);
  }
  Value_money m;
  EXPECT_THROW(m.put_Double(std::nextafter(922337203685477.5807, 1e300)), xValueError);
  EXPECT_THROW(m.put_Double(std::nextafter(-922337203685477.5808, -1e300)), xValueError);
}

TEST(MoneyValue, StoredFormsRoundTrip) {
  test::UseKernelStrings();
  Value_money_null m;
  m.put_Double(-1234.5678);
  test::ExpectStoredFormsRoundTrip(m, "money");
  EXPECT_EQ(test::PacketOf(m).size(), 8u);
  Value_money parsed;
  parsed.put_String(m.get_String(-1));
  EXPECT_EQ(parsed.Compare(m), 0);
}

}  // namespace
}  // namespace tqr
