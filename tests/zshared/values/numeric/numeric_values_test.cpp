// The numeric family: text in and out, conversions between widths, stored
// forms, comparison, counters and the nullable twins.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace {

using test::MakeValue;
using test::Text;

struct ParseCase {
  uint32_t code;
  const char* text;
  const char* expected;
};

// Every case is read both as 8-bit and as UTF-16 text.
TEST(NumericValue, ParsesText) {
  const ParseCase cases[] = {
      {kTypeUShort, "65536", "0"},
      {kTypeShort, "40000", "-25536"},
      {kTypeByte, "300", "44"},
      {kTypeULong, "4294967296", "4294967295"},
      {kTypeLong, "true", "1"},
      {kTypeLong, "TRUE", "1"},
      {kTypeLong, "True1", "1"},
      {kTypeByte, "TRUE", "0"},
      {kTypeBoolean, "1", "1"},
      {kTypeBoolean, "1000", "1"},
      {kTypeBoolean, "tRuE", "1"},
      {kTypeBoolean, "yes", "0"},
      {kTypeBoolean, "0", "0"},
      {kTypeBoolean, "", "0"},
      {kTypeLLong, "abc", "0"},
      {kTypeLong, "12abc", "12"},
      {kTypeLong, "  -42", "-42"},
      {kTypeLong, "99999999999", "2147483647"},
      {kTypeLLong, "-9223372036854775808", "-9223372036854775808"},
      {kTypeULLong, "18446744073709551615", "18446744073709551615"},
      {kTypeUMedium, "4000000000", "4000000000"},
      {kTypeObjectPtr, "17", "17"},
      {kTypeMedium, "-5", "-5"},
  };
  for (const ParseCase& c : cases) {
    smart_ptr<I_Value> narrow = MakeValue(c.code);
    narrow->put_String(c.text, nullptr);
    EXPECT_EQ(Text(*narrow), c.expected) << c.code << " '" << c.text << "' (8-bit)";

    std::u16string wideText(c.text, c.text + std::strlen(c.text));
    smart_ptr<I_Value> wide = MakeValue(c.code);
    wide->put_String(wideText.c_str(), nullptr);
    EXPECT_EQ(Text(*wide), c.expected) << c.code << " '" << c.text << "' (UTF-16)";
  }
}

TEST(NumericValue, UnsignedLongLongKeepsItsValueForNonNumbers) {
  smart_ptr<I_Value> v = MakeValue(kTypeULLong);
  v->put_ULLong(7);
  v->put_String("abc", nullptr);
  EXPECT_EQ(v->get_ULLong(), 7u);
}

TEST(NumericValue, NullTextClearsPlainValueButKeepsTwinValue) {
  smart_ptr<I_Value> plain = MakeValue(kTypeLong);
  plain->put_Long(5);
  plain->put_String(static_cast<const char*>(nullptr), nullptr);
  EXPECT_EQ(plain->get_Long(), 0);

  smart_ptr<I_Value> twin = MakeValue(kTypeLong, true);
  twin->put_Long(5);
  twin->put_IsNull(true);
  twin->put_String(static_cast<const char16_t*>(nullptr), nullptr);
  EXPECT_FALSE(twin->get_IsNull());
  EXPECT_EQ(twin->get_Long(), 0);
}

TEST(NumericValue, TextLimits) {
  smart_ptr<I_Value> v = MakeValue(kTypeUShort);
  v->put_UShort(12345);
  EXPECT_EQ(Text(*v, 3), "123");
  EXPECT_EQ(Text(*v, 0), "");
  EXPECT_EQ(Text(*v, -1), "12345");
  char buffer[8];
  char* end = v->get_String(buffer, 5);
  EXPECT_STREQ(buffer, "12345");
  EXPECT_EQ(end, buffer + 5);
  end = v->get_String(buffer, 2);
  EXPECT_STREQ(buffer, "12");
  EXPECT_EQ(end, buffer + 2);
  EXPECT_EQ(v->get_String(static_cast<char*>(nullptr), 5), nullptr);
  EXPECT_EQ(v->get_String(buffer, 0), buffer);
  char16_t wide[8];
  v->get_String(wide, 4);
  EXPECT_EQ(std::u16string(wide), u"1234");

  smart_ptr<I_Value> negative = MakeValue(kTypeLong);
  negative->put_Long(-123456);
  EXPECT_EQ(Text(*negative, 3), "-12");

  smart_ptr<I_Value> boolean = MakeValue(kTypeBoolean);
  boolean->put_Boolean(true);
  EXPECT_EQ(Text(*boolean), "1");
  EXPECT_EQ(boolean->get_Length(), 1u);
  EXPECT_EQ(boolean->get_MaxChars(), 7u);
}

TEST(NumericValue, ConversionsBetweenWidths) {
  smart_ptr<I_Value> s = MakeValue(kTypeShort);
  s->put_Long(70000);
  EXPECT_EQ(s->get_Short(), 4464);
  s->put_Short(-2);
  EXPECT_EQ(s->get_LLong(), -2);
  EXPECT_EQ(s->get_ULong(), 0xFFFFFFFEu);

  smart_ptr<I_Value> us = MakeValue(kTypeUShort);
  us->put_UShort(65534);
  EXPECT_EQ(us->get_LLong(), 65534);

  struct DoubleCase {
    uint32_t code;
    double input;
    const char* expected;
  };
  const DoubleCase doubles[] = {
      {kTypeLong, -1.9, "-1"},         {kTypeUShort, -1.9, "65535"}, {kTypeULLong, 3.7e9, "3700000000"},
      {kTypeULong, 3e9, "3000000000"}, {kTypeBoolean, 0.5, "1"},     {kTypeByte, 1e300, "0"},
  };
  for (const DoubleCase& c : doubles) {
    smart_ptr<I_Value> v = MakeValue(c.code);
    v->put_Double(c.input);
    EXPECT_EQ(Text(*v), c.expected) << c.code << " " << c.input;
  }
}

TEST(NumericValue, Counters) {
  smart_ptr<I_Value> byte = MakeValue(kTypeByte);
  byte->put_Byte(255);
  byte->Increment();
  EXPECT_EQ(byte->get_Byte(), 0);

  smart_ptr<I_Value> boolean = MakeValue(kTypeBoolean);
  boolean->put_Boolean(true);
  boolean->Increment();
  EXPECT_TRUE(boolean->get_Boolean());

  smart_ptr<I_Value> big = MakeValue(kTypeULLong);
  big->put_ULLong(4294967295u);
  big->Increment();
  EXPECT_EQ(big->get_ULLong(), 4294967296u);

  smart_ptr<I_Value> twin = MakeValue(kTypeLong, true);
  twin->Init();
  EXPECT_FALSE(twin->get_IsNull());
  EXPECT_EQ(twin->get_Long(), 1);
}

TEST(NumericValue, Comparison) {
  auto make = [](uint32_t code, int64_t v, bool nullable = false) {
    smart_ptr<I_Value> value = MakeValue(code, nullable);
    value->put_LLong(v);
    return value;
  };
  EXPECT_EQ(make(kTypeShort, -1)->Compare(*make(kTypeShort, 1)), -1);
  EXPECT_EQ(make(kTypeUShort, 65535)->Compare(*make(kTypeUShort, 1)), 1);
  EXPECT_EQ(make(kTypeULong, 4000000000)->Compare(*make(kTypeULong, 1)), 1);
  EXPECT_EQ(make(kTypeLong, -1)->Compare(*make(kTypeLong, 0)), -1);
  EXPECT_EQ(make(kTypeLong, 3)->Compare(*make(kTypeLong, 3)), 0);

  smart_ptr<I_Value> null1 = MakeValue(kTypeLong, true);
  smart_ptr<I_Value> null2 = MakeValue(kTypeLong, true);
  EXPECT_EQ(make(kTypeLong, 0)->Compare(*null1), 1);
  EXPECT_EQ(null1->Compare(*null2), 0);
  EXPECT_EQ(null1->Compare(*make(kTypeLong, 0)), -1);

  // A value of another type is converted first.
  EXPECT_EQ(make(kTypeLong, 300)->Compare(*make(kTypeByte, 7)), 1);
}

TEST(NumericValue, IndexKeys) {
  smart_ptr<I_Value> v = MakeValue(kTypeLong);
  v->put_Long(16909060);
  uint8_t key[4];
  EXPECT_EQ(v->CopyToIndex(key, true), 4u);
  EXPECT_EQ(key[0], 1);
  EXPECT_EQ(key[3], 4);
  EXPECT_EQ(v->CopyToIndex(key, false), 4u);
  EXPECT_EQ(key[0], 4);
  EXPECT_EQ(key[3], 1);

  smart_ptr<I_Value> a = MakeValue(kTypeShort);
  a->put_Short(-2);
  smart_ptr<I_Value> b = MakeValue(kTypeShort);
  b->put_Short(1);
  uint8_t keyA[2], keyB[2];
  a->CopyToIndex(keyA, true);
  b->CopyToIndex(keyB, true);
  EXPECT_EQ(a->CompareIndexValues(keyA, keyB, true), -1);
  EXPECT_EQ(a->CompareOnlyValueTo(b->begin()), -1);
}

TEST(NumericValue, StoredFormsRoundTrip) {
  struct Sample {
    uint32_t code;
    int64_t value;
  };
  const Sample samples[] = {
      {kTypeBoolean, 1},        {kTypeByte, 200},     {kTypeShort, -12345},
      {kTypeUShort, 54321},     {kTypeMedium, -7},    {kTypeUMedium, 4000000000},
      {kTypeLong, -2147483647}, {kTypeULong, 1},      {kTypeLLong, std::numeric_limits<int64_t>::min()},
      {kTypeULLong, -1},        {kTypeObjectPtr, 42},
  };
  for (const Sample& s : samples) {
    for (bool nullable : {false, true}) {
      smart_ptr<I_Value> v = MakeValue(s.code, nullable);
      v->put_LLong(s.value);
      const std::string what = std::to_string(s.code) + (nullable ? " nullable" : "");
      test::ExpectStoredFormsRoundTrip(*v, what);

      smart_ptr<I_Value> parsed = MakeValue(s.code, nullable);
      parsed->put_String(v->get_String(-1));
      EXPECT_EQ(parsed->Compare(*v), 0) << what << " (text)";
    }
  }
}

TEST(NumericValue, PacketFormOfNullTwinCarriesNoFlag) {
  smart_ptr<I_Value> nullLong = MakeValue(kTypeLong, true);
  EXPECT_EQ(test::PacketOf(*nullLong), std::vector<uint8_t>(4, 0));

  smart_ptr<I_Value> source = MakeValue(kTypeLong);
  source->put_Long(9);
  smart_ptr<I_Value> target = MakeValue(kTypeLong, true);
  test::FromPacket(test::PacketOf(*source), *target);
  EXPECT_TRUE(target->get_IsNull());
  EXPECT_EQ(std::memcmp(target->begin(), source->begin(), 4), 0);
}

TEST(NumericValue, NullStates) {
  smart_ptr<I_Value> plain = MakeValue(kTypeLong);
  plain->put_Long(5);
  plain->put_IsNull(true);
  EXPECT_FALSE(plain->get_IsNull());
  EXPECT_EQ(plain->get_Long(), 0);

  smart_ptr<I_Value> twin = MakeValue(kTypeLong, true);
  EXPECT_TRUE(twin->get_IsNullable());
  EXPECT_TRUE(twin->get_IsNull());
  EXPECT_EQ(Text(*twin), "");
  char buffer[4] = {'x', 'x', 'x', 0};
  EXPECT_EQ(twin->get_String(buffer, 3), buffer);
  EXPECT_STREQ(buffer, "xxx");
  twin->put_Short(3);
  EXPECT_FALSE(twin->get_IsNull());
  twin->put_IsNull(true);
  EXPECT_EQ(twin->get_Long(), 0);
}

TEST(NumericValue, CloneCopiesDataAndRemoteFlag) {
  smart_ptr<I_Value> twin = MakeValue(kTypeLong, true);
  twin->put_Long(8);
  twin->put_IsRemote(true);
  smart_ptr<I_Value> empty = twin->Clone(false);
  EXPECT_TRUE(empty->get_IsNull());
  EXPECT_TRUE(empty->get_IsRemote());
  smart_ptr<I_Value> copy = twin->Clone(true);
  EXPECT_EQ(copy->Compare(*twin), 0);
  EXPECT_TRUE(copy->get_IsNullable());
  EXPECT_EQ(copy->get_RefsCount(), 1u);
}

TEST(NumericValue, InterfaceQueries) {
  smart_ptr<I_Value> v = MakeValue(kTypeLong);
  const uint32_t refs = v->get_RefsCount();
  EXPECT_EQ(v->QueryInterface(1), static_cast<void*>(v.get()));
  EXPECT_EQ(v->QueryInterface(2201), static_cast<void*>(v.get()));
  EXPECT_EQ(v->QueryInterface(1901),
            static_cast<void*>(static_cast<I_Serializable*>(dynamic_cast<Value_long*>(v.get()))));
  EXPECT_EQ(v->QueryInterface(2203), nullptr);
  EXPECT_EQ(v->get_RefsCount(), refs);
}

TEST(NumericValue, AssignConvertsOrRaises) {
  smart_ptr<I_Value> d = MakeValue(kTypeDouble);
  d->put_Double(3.99);
  smart_ptr<I_Value> l = MakeValue(kTypeLong, true);
  l->Assign(*d);
  EXPECT_FALSE(l->get_IsNull());
  EXPECT_EQ(l->get_Long(), 3);

  smart_ptr<I_Value> nullSource = MakeValue(kTypeShort, true);
  l->Assign(*nullSource);
  EXPECT_TRUE(l->get_IsNull());

  // Money does not convert into a date: the error reaches the caller and
  // the target keeps what it held.
  smart_ptr<I_Value> money = MakeValue(kTypeMoney);
  money->put_LLong(5);
  smart_ptr<I_Value> date = MakeValue(kTypeDate, true);
  try {
    date->Assign(*money);
    ADD_FAILURE() << "no error";
  } catch (const xValueError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_VALUE_INVALID);
  }
  EXPECT_TRUE(date->get_IsNull());
}

}  // namespace
}  // namespace tqr
