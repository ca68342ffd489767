// The numeric family: text in and out, conversions between widths, stored
// forms, comparison, counters and the nullable twins.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <variant>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace numeric_values_test {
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

// One side of a comparison: a value of the code holding a number given to
// its setter, a raw payload word (low bytes first), or NULL.
struct Word {
  uint64_t bits;
};
struct Null {};
struct Operand {
  uint32_t code;
  std::variant<bool, int64_t, uint64_t, double, Word, Null> number;
};

smart_ptr<I_Value> Make(const Operand& o) {
  smart_ptr<I_Value> v = MakeValue(o.code, std::holds_alternative<Null>(o.number));
  if (const auto* b = std::get_if<bool>(&o.number)) v->put_Boolean(*b);
  if (const auto* i = std::get_if<int64_t>(&o.number)) v->put_LLong(*i);
  if (const auto* u = std::get_if<uint64_t>(&o.number)) v->put_ULLong(*u);
  if (const auto* d = std::get_if<double>(&o.number)) v->put_Double(*d);
  if (const auto* w = std::get_if<Word>(&o.number)) {
    char bytes[8];
    std::memcpy(bytes, &w->bits, sizeof bytes);
    v->FromBinaryRepresentation(bytes);
  }
  return v;
}

// A value of another type is read as this value's type first, the way
// Assign converts it: cut, wrapped or narrowed, never widened.
TEST(NumericValue, ComparisonAcrossTypes) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
  constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
  constexpr uint64_t kUInt64Max = std::numeric_limits<uint64_t>::max();
  struct Case {
    const char* what;
    Operand left;
    Operand right;
    int expected;
  };
  const Case cases[] = {
      {"a double is cut toward zero into an integer", {kTypeLong, int64_t{1}}, {kTypeDouble, 1.5}, 0},
      {"an integer becomes a double", {kTypeDouble, 1.5}, {kTypeLong, int64_t{1}}, 1},
      {"NaN on this side is above any number", {kTypeDouble, kNaN}, {kTypeLong, int64_t{0}}, 1},
      {"NaN into an integer is its lowest value", {kTypeLong, kInt32Min}, {kTypeDouble, kNaN}, 0},
      {"a double past the range is the lowest value", {kTypeLLong, kInt64Min}, {kTypeDouble, 1e19}, 0},
      {"-1 into unsigned 64 bits is the largest", {kTypeULLong, kUInt64Max}, {kTypeLLong, int64_t{-1}}, 0},
      {"the largest unsigned 64 bits into signed is -1",
       {kTypeLLong, int64_t{-1}},
       {kTypeULLong, kUInt64Max},
       0},
      {"-1 into unsigned 32 bits", {kTypeULong, uint64_t{4000000000}}, {kTypeLong, int64_t{-1}}, -1},
      {"unsigned 32 bits into signed wraps", {kTypeLong, int64_t{-1}}, {kTypeULong, uint64_t{4000000000}}, 1},
      {"a byte keeps the low 8 bits", {kTypeByte, int64_t{44}}, {kTypeLong, int64_t{300}}, 0},
      {"a Boolean is true for any number but 0", {kTypeBoolean, true}, {kTypeDouble, 0.5}, 0},
      {"-0.0 is 0 for a Boolean", {kTypeBoolean, false}, {kTypeDouble, -0.0}, 0},
      {"NaN is not 0 for a Boolean", {kTypeBoolean, true}, {kTypeDouble, kNaN}, 0},
      {"a Boolean is 1 as a number", {kTypeShort, int64_t{1}}, {kTypeBoolean, true}, 0},
      {"a double is rounded to a float", {kTypeFloat, 0.1}, {kTypeDouble, 0.1}, 0},
      {"a float widens exactly into a double", {kTypeDouble, 0.1}, {kTypeFloat, 0.1}, -1},
      {"a double beyond a float is infinite", {kTypeFloat, 3e38}, {kTypeDouble, 1e300}, -1},
      {"a small negative double is unsigned 0", {kTypeULLong, uint64_t{0}}, {kTypeDouble, -0.5}, 0},
      {"-1.0 into unsigned 64 bits is the largest", {kTypeULLong, kUInt64Max}, {kTypeDouble, -1.0}, 0},
      {"a date is its encoded integer", {kTypeLong, int64_t{12345}}, {kTypeDate, Word{12345}}, 0},
      {"an integer is a date's encoded integer", {kTypeDate, Word{12345}}, {kTypeLong, int64_t{12346}}, -1},
      {"a time into a date is 0", {kTypeDate, Word{0}}, {kTypeTime, Word{500}}, 0},
      {"money reads in whole units", {kTypeLong, int64_t{5}}, {kTypeMoney, 5.0}, 0},
      {"a NULL other sorts first", {kTypeLong, int64_t{0}}, {kTypeDouble, Null{}}, 1},
      {"a NULL value sorts first", {kTypeLong, Null{}}, {kTypeDouble, 5.0}, -1},
      {"two NULLs are equal", {kTypeLong, Null{}}, {kTypeDouble, Null{}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Make(c.left)->Compare(*Make(c.right)), c.expected) << c.what;

  smart_ptr<I_Value> text = MakeValue(kTypeString);
  text->put_String("12abc", nullptr);
  EXPECT_EQ(Make({kTypeLong, int64_t{12}})->Compare(*text), 0) << "a text is parsed";
  try {
    Make({kTypeDate, Word{1}})->Compare(*Make({kTypeMoney, 1.0}));
    ADD_FAILURE() << "money compared with a date";
  } catch (const xValueError& e) {
    EXPECT_EQ(e.get_ErrorCode(), 0x62000u);
  }
}

// Every pair of numeric, calendar and pointer codes over payloads at the
// edges of each width orders exactly as comparing with the other value
// assigned into a value of this one's class.
TEST(NumericValue, ComparisonAcrossTypesMatchesAssignment) {
  const uint32_t codes[] = {kTypeBoolean, kTypeByte,  kTypeShort,    kTypeUShort,   kTypeMedium, kTypeUMedium,
                            kTypeLong,    kTypeULong, kTypeLLong,    kTypeULLong,   kTypeFloat,  kTypeDouble,
                            kTypeDate,    kTypeTime,  kTypeDateTime, kTypeObjectPtr};
  const uint64_t words[] = {0,
                            1,
                            0x7F,
                            0x80,
                            0xFF,
                            0x7FFF,
                            0x8000,
                            0x7FFFFFFF,
                            0x80000000,
                            0xFFFFFFFF,
                            0x7FFFFFFFFFFFFFFF,
                            0x8000000000000000,
                            ~uint64_t{0},
                            std::bit_cast<uint64_t>(1.5),
                            std::bit_cast<uint64_t>(-0.0),
                            std::bit_cast<uint64_t>(std::numeric_limits<double>::quiet_NaN()),
                            std::bit_cast<uint64_t>(1e19),
                            std::bit_cast<uint32_t>(-2.5f)};
  for (uint32_t leftCode : codes) {
    for (uint32_t rightCode : codes) {
      for (uint64_t leftWord : words) {
        for (uint64_t rightWord : words) {
          smart_ptr<I_Value> left = Make({leftCode, Word{leftWord}});
          smart_ptr<I_Value> right = Make({rightCode, Word{rightWord}});
          smart_ptr<I_Value> assigned = left->Clone(false);
          assigned->Assign(*right);
          ASSERT_EQ(left->Compare(*right), left->Compare(*assigned))
              << test::Utf8(TypeCode2String(leftCode)) << " " << std::hex << leftWord << " against "
              << test::Utf8(TypeCode2String(rightCode)) << " " << rightWord;
        }
      }
    }
  }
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

// A plain number assigned from a value of its own class takes the payload
// as the conversion from its twin of the other class gives it, bit for bit
// (a NaN's, a negative zero's), and leaves NULL; a NULL source still makes
// it NULL.
TEST(NumericValue, AssignFromItsOwnClassCopiesAsTheConversionDoes) {
  const std::uint64_t nanBits = 0x7ff8000000000123ull;
  double nan = 0;
  std::memcpy(&nan, &nanBits, sizeof nan);
  struct Case {
    uint32_t code;
    double value;
  };
  const Case cases[] = {{kTypeByte, 255},           {kTypeShort, -32768},     {kTypeUShort, 65535},
                        {kTypeMedium, -8388608},    {kTypeUMedium, 16777215}, {kTypeLong, -2147483648.0},
                        {kTypeULong, 4294967295.0}, {kTypeLLong, -1e18},      {kTypeULLong, 1.8e19},
                        {kTypeFloat, -0.0},         {kTypeDouble, nan},       {kTypeDouble, -0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Utf8(TypeCode2String(c.code)));
    for (bool nullable : {false, true}) {
      SCOPED_TRACE(nullable ? "nullable" : "not nullable");
      smart_ptr<I_Value> source = MakeValue(c.code, nullable);
      source->put_Double(c.value);
      smart_ptr<I_Value> same = MakeValue(c.code, nullable);
      if (nullable) same->put_IsNull(true);
      same->Assign(*source);
      smart_ptr<I_Value> twin = MakeValue(c.code, !nullable);
      twin->Assign(*source);
      EXPECT_FALSE(same->get_IsNull());
      ASSERT_EQ(same->get_ByteLength(), twin->get_ByteLength());
      EXPECT_EQ(std::memcmp(same->begin(), twin->begin(), same->get_ByteLength()), 0);
      EXPECT_EQ(std::memcmp(same->begin(), source->begin(), same->get_ByteLength()), 0);
      if (nullable) {
        source->put_IsNull(true);
        same->Assign(*source);
        EXPECT_TRUE(same->get_IsNull());
      }
    }
  }
}

}  // namespace
}  // namespace numeric_values_test
}  // namespace tqr
