#include "zshared/values/conversion/smart_compare.h"

#include <gtest/gtest.h>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/conversion/conversion_test_support.h"

namespace tqr {
namespace smart_compare_test {
namespace {

using test::From;

smart_ptr<const I_Value> C(const smart_ptr<I_Value>& v) {
  return smart_ptr<const I_Value>(v);
}

// Two values of the given types and texts, and the order SmartCompare gives.
struct CompareCase {
  uint32_t aType;
  const char* a;
  uint32_t bType;
  const char* b;
  int expected;
};

template <size_t N>
void ExpectOrders(const CompareCase (&cases)[N]) {
  for (const CompareCase& c : cases) {
    smart_ptr<I_Value> a = From(c.aType, c.a, 20), b = From(c.bType, c.b, 20);
    EXPECT_EQ(SmartCompare(C(a), C(b)), c.expected) << c.a << " vs " << c.b;
  }
}

class SmartCompareTest : public ::testing::Test {
 protected:
  void SetUp() override { test::MakeValue(kTypeLong); }
};

TEST_F(SmartCompareTest, TheWiderTextKeepsItsType) {
  const CompareCase cases[] = {
      {kTypeLong, "5", kTypeString, "10", 1},  // the Long becomes a String: "5" sorts after "10"
      {kTypeString, "10", kTypeLong, "5", -1},
      {kTypeByte, "7", kTypeLong, "300", -1},  // the Byte becomes a Long
      {kTypeLong, "300", kTypeByte, "7", 1},
      {kTypeLong, "300", kTypeLong, "300", 0},
      {kTypeShort, "-3", kTypeDouble, "-2.5", -1},
      {kTypeDouble, "2", kTypeLong, "2", 0},
      {kTypeMoney, "2.5", kTypeDouble, "2.5", 0},
  };
  ExpectOrders(cases);
}

// Converted to either type, one of them would lose its number: -1 as a
// USHORT is 65535, 30000003 as a FLOAT 30000004.
TEST_F(SmartCompareTest, NumbersOfTwoTypesCompareAsTheirNumbers) {
  const CompareCase cases[] = {
      {kTypeShort, "-1", kTypeUShort, "65535", -1},
      {kTypeUShort, "65535", kTypeShort, "-1", 1},
      {kTypeULong, "4294967295", kTypeLong, "-1", 1},
      {kTypeMedium, "-1", kTypeUMedium, "16777215", -1},
      {kTypeByte, "255", kTypeShort, "-1", 1},
      {kTypeFloat, "30000003", kTypeLong, "30000003", 1},
      {kTypeLong, "30000004", kTypeFloat, "30000003", 0},
      {kTypeFloat, "0.5", kTypeDouble, "0.5", 0},
      {kTypeFloat, "0.1", kTypeDouble, "0.1", 1},  // the float 0.100000001490116
      {kTypeULLong, "18446744073709551615", kTypeLLong, "-1", 1},
      // A whole number beside a real exactly: as a double 2^53 + 1 is 2^53.
      {kTypeLLong, "9007199254740993", kTypeDouble, "9007199254740992", 1},
      {kTypeDouble, "9007199254740992", kTypeLLong, "9007199254740993", -1},
      {kTypeLLong, "9007199254740992", kTypeDouble, "9007199254740992", 0},
      {kTypeULLong, "18446744073709551615", kTypeDouble, "18446744073709551616", -1},
      {kTypeLong, "-3", kTypeDouble, "-2.5", -1},
      {kTypeLong, "-2", kTypeDouble, "-2.5", 1},
  };
  ExpectOrders(cases);
}

TEST_F(SmartCompareTest, EnumerationsKeepTheirType) {
  for (uint16_t width : {255, 65535}) {
    smart_ptr<I_Value> green(internal::CreateValue_Enum(test::ColorType(width), 0));
    green->put_String(String(u"green"));
    EXPECT_EQ(SmartCompare(C(From(kTypeString, "green")), C(green)), 0);
    EXPECT_EQ(SmartCompare(C(From(kTypeString, "red")), C(green)), -1);
    EXPECT_EQ(SmartCompare(C(green), C(From(kTypeString, "red"))), 1);
    EXPECT_EQ(SmartCompare(C(green), C(From(kTypeLong, "2"))), 0);
    EXPECT_THROW(SmartCompare(C(green), C(From(kTypeString, "blue"))), xValueError);
  }
}

TEST_F(SmartCompareTest, NullsAndMissingValues) {
  smart_ptr<I_Value> nullLong = test::MakeValue(kTypeLong, true);
  smart_ptr<I_Value> five = From(kTypeShort, "5");
  EXPECT_EQ(SmartCompare(C(five), C(nullLong)), 1);
  EXPECT_EQ(SmartCompare(nullptr, C(five)), -1);
  EXPECT_EQ(SmartCompare(C(five), nullptr), 1);
  EXPECT_EQ(SmartCompare(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace smart_compare_test
}  // namespace tqr
