#include "zshared/values/conversion/convert_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/conversion/conversion_test_support.h"
#include "zshared/values/enums/value_enum.h"

namespace tqr {
namespace convert_value_test {
namespace {

using test::Binary;
using test::From;
using test::Sized;

class ConvertValueTest : public ::testing::Test {
 protected:
  void SetUp() override { test::MakeValue(kTypeLong); }

  // The target's text after converting source into a new target of the code.
  static std::string Converted(const I_Value& source, uint32_t code, int32_t size = 40) {
    smart_ptr<I_Value> target = Sized(code, size);
    EXPECT_TRUE(ConvertValue(&source, target.get())) << source.get_Type() << " -> " << code;
    return test::Text(*target);
  }
};

// One source (read from text by its own class) into each target column.
TEST_F(ConvertValueTest, SourcesIntoTargetsByTheirKinds) {
  struct Case {
    uint32_t from;
    const char* text;
    uint32_t to;
    int32_t size;  // characters or bytes of a string or binary target
    const char* expected;
  };
  const Case cases[] = {
      // R between integers: low bytes kept, extension by the source's sign.
      {kTypeLong, "70000", kTypeShort, 0, "4464"},
      {kTypeShort, "-1", kTypeULong, 0, "4294967295"},
      {kTypeUShort, "65535", kTypeLong, 0, "65535"},
      {kTypeByte, "200", kTypeShort, 0, "200"},
      {kTypeLong, "256", kTypeByte, 0, "0"},
      {kTypeLong, "-1", kTypeULLong, 0, "18446744073709551615"},
      {kTypeULong, "4294967295", kTypeLLong, 0, "4294967295"},
      {kTypeLLong, "-5", kTypeUShort, 0, "65531"},
      {kTypeULLong, "4294967297", kTypeMedium, 0, "1"},
      // R from floating point, toward zero through the intermediate integer.
      {kTypeDouble, "3.99", kTypeLong, 0, "3"},
      {kTypeDouble, "-3.99", kTypeLong, 0, "-3"},
      {kTypeDouble, "3e9", kTypeULong, 0, "3000000000"},
      {kTypeDouble, "3e9", kTypeLong, 0, "-2147483648"},
      {kTypeDouble, "1e30", kTypeLLong, 0, "-9223372036854775808"},
      {kTypeDouble, "-1", kTypeULLong, 0, "18446744073709551615"},
      {kTypeDouble, "300.7", kTypeByte, 0, "44"},
      {kTypeFloat, "-2.5", kTypeShort, 0, "-2"},
      {kTypeDouble, "1e10", kTypeObjectPtr, 0, "1410065408"},
      // N and B: numbers printed, cut to the target's characters.
      {kTypeLong, "-42", kTypeVarChar, 10, "-42"},
      {kTypeLong, "-42", kTypeVarChar, 2, "-4"},
      {kTypeDouble, "1e20", kTypeString, 20, "1E+20"},
      {kTypeFloat, "0.25", kTypeText, 0, "0.25"},
      {kTypeULLong, "18446744073709551615", kTypeString, 30, "18446744073709551615"},
      {kTypeByte, "255", kTypeString, 5, "255"},
      {kTypeBoolean, "1", kTypeString, 5, "1"},
      {kTypeBoolean, "0", kTypeString, 5, "0"},
      {kTypeBoolean, "1", kTypeString, 0, ""},
      // P: UTF-16 text parsed by the target type's parser.
      {kTypeString, "TRUE", kTypeLong, 0, "1"},
      {kTypeString, "true", kTypeULLong, 0, "1"},
      {kTypeString, "12abc", kTypeLong, 0, "12"},
      {kTypeString, "abc", kTypeLong, 0, "0"},
      {kTypeVarChar, "-1", kTypeULong, 0, "4294967295"},
      {kTypeText, "99999999999", kTypeLong, 0, "2147483647"},
      {kTypeString, "-9000000000", kTypeLLong, 0, "-9000000000"},
      {kTypeString, "TRUE", kTypeByte, 0, "0"},
      {kTypeString, "300", kTypeByte, 0, "44"},
      {kTypeString, "70000", kTypeShort, 0, "4464"},
      // SC: text copied and cut.
      {kTypeString, "hello", kTypeVarChar, 3, "hel"},
      {kTypeVarChar, "hello", kTypeText, 0, "hello"},
      // S: through the target's text reader.
      {kTypeString, "1.25", kTypeMoney, 0, "1.2500"},
      // LL and DD: Money through its scaled accessors.
      {kTypeLong, "5", kTypeMoney, 0, "5.0000"},
      {kTypeDouble, "1.5", kTypeMoney, 0, "1.5000"},
      {kTypeMoney, "2.5", kTypeLong, 0, "3"},
      {kTypeMoney, "2.5", kTypeString, 10, "2.5000"},
      {kTypeMoney, "-7.125", kTypeMoney, 0, "-7.1250"},
  };
  for (const Case& c : cases) {
    smart_ptr<I_Value> source = From(c.from, c.text);
    EXPECT_EQ(Converted(*source, c.to, c.size), c.expected) << c.from << " '" << c.text << "' -> " << c.to;
  }
}

TEST_F(ConvertValueTest, BooleansAndFloatingPointTargets) {
  struct Case {
    uint32_t from;
    const char* text;
    uint32_t to;
    double expected;
  };
  const Case cases[] = {
      {kTypeDouble, "0.5", kTypeBoolean, 1},
      {kTypeLong, "256", kTypeBoolean, 1},
      {kTypeFloat, "0", kTypeBoolean, 0},
      {kTypeString, "1x", kTypeBoolean, 1},
      {kTypeString, "TrUe", kTypeBoolean, 1},
      {kTypeString, "yes", kTypeBoolean, 0},
      {kTypeLong, "-7", kTypeDouble, -7},
      {kTypeULLong, "18446744073709551615", kTypeDouble, 1.8446744073709552e19},
      {kTypeFloat, "0.5", kTypeDouble, 0.5},
      {kTypeDouble, "2.25", kTypeFloat, 2.25},
      {kTypeString, "2.5e3", kTypeDouble, 2500},
      {kTypeString, "TRUE", kTypeFloat, 1},
      {kTypeMoney, "2.5", kTypeDouble, 2.5},
  };
  for (const Case& c : cases) {
    smart_ptr<I_Value> target = test::MakeValue(c.to);
    ASSERT_TRUE(ConvertValue(From(c.from, c.text).get(), target.get()));
    EXPECT_EQ(target->get_Double(), c.expected) << c.from << " '" << c.text << "' -> " << c.to;
  }
}

TEST_F(ConvertValueTest, OutOfRangeFloatingPointIsDefined) {
  const double inf = std::numeric_limits<double>::infinity();
  smart_ptr<I_Value> source = test::MakeValue(kTypeDouble);
  for (double x : {std::nan(""), inf, -inf, 1e300, -1e300}) {
    source->put_Double(x);
    smart_ptr<I_Value> l = test::MakeValue(kTypeLong), ll = test::MakeValue(kTypeLLong);
    smart_ptr<I_Value> ull = test::MakeValue(kTypeULLong), f = test::MakeValue(kTypeFloat);
    for (I_Value* target : {l.get(), ll.get(), ull.get(), f.get()})
      ASSERT_TRUE(ConvertValue(source.get(), target));
    EXPECT_EQ(l->get_Long(), std::numeric_limits<int32_t>::min()) << x;
    EXPECT_EQ(ll->get_LLong(), std::numeric_limits<int64_t>::min()) << x;
    if (!std::isnan(x)) {
      EXPECT_EQ(f->get_Float(), x > 0 ? HUGE_VALF : -HUGE_VALF) << x;
    }
  }
}

TEST_F(ConvertValueTest, DatesAndTimesKeepTheirEncodings) {
  smart_ptr<I_Value> date = From(kTypeLong, "123456");
  smart_ptr<I_Value> asDate = test::MakeValue(kTypeDate);
  ASSERT_TRUE(ConvertValue(date.get(), asDate.get()));
  EXPECT_EQ(asDate->get_Long(), 123456) << "a Long is copied as the date's encoding";

  smart_ptr<I_Value> time = test::MakeValue(kTypeTime);
  time->put_ULong(0x12345678);
  ASSERT_TRUE(ConvertValue(asDate.get(), time.get()));
  EXPECT_EQ(time->get_ULong(), 0u) << "a date into a time gives 0";
  asDate->put_Long(99);
  time->put_ULong(5);
  ASSERT_TRUE(ConvertValue(time.get(), asDate.get()));
  EXPECT_EQ(asDate->get_Long(), 0);

  // Texts written by a date-like value read back into an equal value.
  smart_ptr<I_Value> now = test::MakeValue(kTypeDateTime);
  now->put_String(String(test::Text(*From(kTypeDateTime, "2021-03-04 05:06:07")).c_str()));
  for (uint32_t code : {kTypeDate, kTypeDateTime}) {
    smart_ptr<I_Value> value = test::MakeValue(code);
    ASSERT_TRUE(ConvertValue(now.get(), value.get()));
    smart_ptr<I_Value> text = Sized(kTypeString, 40);
    ASSERT_TRUE(ConvertValue(value.get(), text.get()));
    EXPECT_FALSE(test::Text(*text).empty());
    smart_ptr<I_Value> back = test::MakeValue(code);
    ASSERT_TRUE(ConvertValue(text.get(), back.get()));
    EXPECT_EQ(back->Compare(*value, NatureCompare), 0) << test::Text(*text);
  }
}

TEST_F(ConvertValueTest, BytesReadAsEightBitText) {
  smart_ptr<I_Value> target = test::MakeValue(kTypeULLong);
  target->put_ULLong(5);
  ASSERT_TRUE(ConvertValue(Binary(kTypeVarBinary, 10, "abc").get(), target.get()));
  EXPECT_EQ(target->get_ULLong(), 5u) << "no number leaves an unsigned 64-bit target unchanged";

  struct Case {
    std::string bytes;
    uint32_t to;
    const char* expected;
  };
  const Case cases[] = {
      {"123", kTypeLong, "123"},
      {std::string("42\0"
                   "99",
                   5),
       kTypeLong, "42"},
      {"TRUE", kTypeLong, "1"},
      {"TRUE", kTypeByte, "0"},
      {"-1", kTypeULong, "4294967295"},
      {"-9000000000", kTypeLLong, "-9000000000"},
      {"77", kTypeULLong, "77"},
      {"300", kTypeByte, "44"},
  };
  for (const Case& c : cases) {
    smart_ptr<I_Value> t = test::MakeValue(c.to);
    ASSERT_TRUE(ConvertValue(Binary(kTypeVarBinary, 20, c.bytes).get(), t.get()));
    EXPECT_EQ(test::Text(*t), c.expected) << c.bytes;
  }
  smart_ptr<I_Value> real = test::MakeValue(kTypeDouble);
  ASSERT_TRUE(ConvertValue(Binary(kTypeFixedBinary, 8, "2.5").get(), real.get()));
  EXPECT_EQ(real->get_Double(), 2.5);
  smart_ptr<I_Value> flag = test::MakeValue(kTypeBoolean);
  ASSERT_TRUE(ConvertValue(Binary(kTypeVarBinary, 8, "true").get(), flag.get()));
  EXPECT_TRUE(flag->get_Boolean());
}

TEST_F(ConvertValueTest, BytesIntoBytesKeepZeroBytes) {
  const std::string bytes("a\0b\0c", 5);
  smart_ptr<I_Value> source = Binary(kTypeVarBinary, 10, bytes);
  struct Case {
    uint32_t to;
    int32_t size;
    std::string expected;
  };
  for (const Case& c : {Case{kTypeVarBinary, 10, bytes}, Case{kTypeFixedBinary, 5, bytes},
                        Case{kTypeVarBinary, 2, bytes.substr(0, 2)}, Case{kTypeFixedBinary, 0, ""}}) {
    smart_ptr<I_Value> target = Binary(c.to, c.size, "zzzzzzz");
    ASSERT_TRUE(ConvertValue(source.get(), target.get()));
    EXPECT_EQ(test::ValueBytes(*target), c.expected) << c.to << "/" << c.size;
    if (target->get_Allocated() > c.expected.size()) {
      EXPECT_EQ(target->begin()[c.expected.size()], 0);
    }
  }
}

TEST_F(ConvertValueTest, BytesIntoText) {
  smart_ptr<I_Value> text = Sized(kTypeVarChar, 10);
  ASSERT_TRUE(ConvertValue(Binary(kTypeVarBinary, 20, "hi there!!!!").get(), text.get()));
  EXPECT_EQ(test::Text(*text), "hi there!!");
  ASSERT_TRUE(ConvertValue(Binary(kTypeVarBinary, 20, "").get(), text.get()));
  EXPECT_EQ(test::Text(*text), "");
}

TEST_F(ConvertValueTest, EnumerationsTakeIndexesAndNames) {
  smart_ptr<I_Value> e8(internal::CreateValue_Enum(test::ColorType(255), 0));
  ASSERT_TRUE(ConvertValue(From(kTypeLong, "2").get(), e8.get()));
  EXPECT_EQ(test::Text(*e8), "green");
  ASSERT_TRUE(ConvertValue(From(kTypeString, "red").get(), e8.get()));
  EXPECT_EQ(e8->get_Long(), 1);
  EXPECT_THROW(ConvertValue(From(kTypeLong, "3").get(), e8.get()), xValueError) << "no member 3";
  EXPECT_EQ(Converted(*e8, kTypeLong), "1");
  EXPECT_EQ(Converted(*e8, kTypeString), "1") << "an Enum8 prints its index as a number";
}

TEST_F(ConvertValueTest, ConvertersLeaveNullStatesAlone) {
  smart_ptr<I_Value> target = test::MakeValue(kTypeLong, true);
  ASSERT_TRUE(target->get_IsNull());
  ASSERT_TRUE(ConvertValue(From(kTypeShort, "5").get(), target.get()));
  EXPECT_TRUE(target->get_IsNull());
  target->put_IsNull(false);
  smart_ptr<I_Value> nullSource = test::MakeValue(kTypeShort, true);
  ASSERT_TRUE(ConvertValue(nullSource.get(), target.get()));
  EXPECT_FALSE(target->get_IsNull());
}

TEST_F(ConvertValueTest, ImpossiblePairsAnswerFalseAndLeaveTheTarget) {
  smart_ptr<I_Value> date = test::MakeValue(kTypeDate);
  date->put_Long(1234);
  smart_ptr<I_Value> binary = Binary(kTypeVarBinary, 4, "ab");
  smart_ptr<I_Value> money = From(kTypeMoney, "5"), five = From(kTypeLong, "5");
  const struct {
    I_Value* source;
    I_Value* target;
  } cases[] = {{money.get(), date.get()},
               {five.get(), binary.get()},
               {date.get(), binary.get()},
               {binary.get(), nullptr},
               {nullptr, date.get()}};
  for (const auto& c : cases) EXPECT_FALSE(ConvertValue(c.source, c.target));
  EXPECT_FALSE(ConvertValue(99, kTypeLong, date.get(), date.get()));
  EXPECT_FALSE(ConvertValue(kTypeLong, 42, date.get(), date.get()));
  EXPECT_EQ(date->get_Long(), 1234);
  EXPECT_EQ(test::ValueBytes(*binary), "ab");
}

TEST_F(ConvertValueTest, VariantsConvertTheirContent) {
  smart_ptr<I_Value> variant = test::MakeValue(kTypeVariant);
  smart_ptr<I_Value> shortValue = test::MakeValue(kTypeShort);
  EXPECT_FALSE(ConvertValue(variant.get(), shortValue.get())) << "no content";

  ASSERT_TRUE(ConvertValue(From(kTypeLong, "70007").get(), variant.get()));
  auto* content = static_cast<I_ValueVariant*>(variant->QueryInterface(kIID_I_ValueVariant));
  EXPECT_EQ(content->get_VariantValueType(), kTypeLong);
  ASSERT_TRUE(ConvertValue(variant.get(), shortValue.get()));
  EXPECT_EQ(shortValue->get_Short(), 4471);

  // A content that the target refuses is a failed conversion, not an error.
  ASSERT_TRUE(ConvertValue(From(kTypeString, "blue").get(), variant.get()));
  smart_ptr<I_Value> e8(internal::CreateValue_Enum(test::ColorType(255), 0));
  EXPECT_FALSE(ConvertValue(variant.get(), e8.get()));
  EXPECT_FALSE(ConvertValue(kTypeVariant, kTypeLong, shortValue.get(), shortValue.get())) << "not a variant";
}

TEST_F(ConvertValueTest, NewValueOfACode) {
  smart_ptr<I_Value> nullLong = test::MakeValue(kTypeLong, true);
  smart_ptr<I_Value> text = ConvertValue(*nullLong, kTypeString);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->get_IsNullable());
  EXPECT_TRUE(text->get_IsNull());

  smart_ptr<I_Value> five = From(kTypeLong, "5");
  text = ConvertValue(*five, kTypeString);
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->get_IsNullable());
  EXPECT_EQ(test::Text(*text), "5");
  EXPECT_EQ(text->get_MaxChars(), 11u) << "sized by the Long's widest text";

  smart_ptr<I_Value> hello = From(kTypeString, "hello", 30);
  smart_ptr<I_Value> varchar = ConvertValue(*hello, kTypeVarChar);
  ASSERT_TRUE(varchar);
  EXPECT_EQ(varchar->get_MaxChars(), 5u) << "sized by the text's length";
  EXPECT_EQ(test::Text(*varchar), "hello");

  for (uint32_t code : {0u, 14u, 15u, 33u, 99u}) EXPECT_FALSE(ConvertValue(*five, code)) << code;
  smart_ptr<I_Value> picture = ConvertValue(*five, 23);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_Type(), kTypeULong);
  EXPECT_TRUE(picture->get_IsNull()) << "no cell converts into a picture";

  smart_ptr<I_Value> unconverted = ConvertValue(*five, kTypeVarBinary);
  ASSERT_TRUE(unconverted);
  EXPECT_EQ(unconverted->get_Length(), 0u);

  five->put_IsRemote(true);
  smart_ptr<I_Value> remote = ConvertValue(*five, kTypeDouble);
  ASSERT_TRUE(remote);
  EXPECT_TRUE(remote->get_IsRemote());
  EXPECT_EQ(remote->get_Double(), 5.0);
}

TEST_F(ConvertValueTest, NewEnumeratedValue) {
  const smart_ptr<I_Type_Enumerated> colors = test::ColorType(65535);
  smart_ptr<I_Value> green = ConvertValue(*From(kTypeString, "green"), colors);
  ASSERT_TRUE(green);
  EXPECT_EQ(green->get_Type(), kTypeEnum16);
  EXPECT_FALSE(green->get_IsNull());
  EXPECT_EQ(green->get_Long(), 2);

  smart_ptr<I_Value> none = ConvertValue(*test::MakeValue(kTypeLong, true), colors);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->get_IsNullable());
  EXPECT_TRUE(none->get_IsNull());

  EXPECT_FALSE(ConvertValue(*test::MakeValue(kTypeVariant), colors)) << "a failed conversion gives no value";
  EXPECT_THROW(ConvertValue(*From(kTypeString, "blue"), colors), xValueError);
}

// A number is read through the cell as the value it would leave; pairs
// whose cell is not a plain cast have no such reading.
TEST_F(ConvertValueTest, NumberPayloadWithoutATarget) {
  EXPECT_EQ(ConvertNumberPayload<int16_t>(*From(kTypeLong, "70000"), kTypeShort), int16_t{4464});
  EXPECT_EQ(ConvertNumberPayload<int32_t>(*From(kTypeDouble, "-1.9"), kTypeLong), -1);
  EXPECT_EQ(ConvertNumberPayload<uint64_t>(*From(kTypeLLong, "-1"), kTypeULLong), ~uint64_t{0});
  EXPECT_EQ(ConvertNumberPayload<float>(*From(kTypeDouble, "1e300"), kTypeFloat),
            std::numeric_limits<float>::infinity());
  EXPECT_EQ(ConvertNumberPayload<bool>(*From(kTypeDouble, "0.5"), kTypeBoolean), true);
  EXPECT_EQ(ConvertNumberPayload<bool>(*From(kTypeBoolean, "1"), kTypeBoolean), true);
  EXPECT_EQ(ConvertNumberPayload<int64_t>(*From(kTypeShort, "-2"), kTypeDateTime), int64_t{-2});
  EXPECT_EQ(ConvertNumberPayload<int32_t>(*From(kTypeULong, "4000000000"), kTypeDate), -294967296);

  struct NoReading {
    const char* what;
    smart_ptr<I_Value> source;
    uint32_t target;
  };
  const NoReading none[] = {
      {"text", From(kTypeString, "12"), kTypeLong},
      {"money", From(kTypeMoney, "1"), kTypeLong},
      {"into money", From(kTypeLong, "1"), kTypeMoney},
      {"into an enumeration", From(kTypeLong, "1"), 33},
      {"a time into a date", test::MakeValue(kTypeTime), kTypeDate},
      {"a variant", test::MakeValue(kTypeVariant), kTypeLong},
      {"no cell", From(kTypeMoney, "1"), kTypeDate},
  };
  for (const NoReading& c : none)
    EXPECT_EQ(ConvertNumberPayload<int32_t>(*c.source, c.target), std::nullopt) << c.what;
}

TEST_F(ConvertValueTest, AssignUsesTheMatrix) {
  smart_ptr<I_Value> target = test::MakeValue(kTypeShort, true);
  target->Assign(*From(kTypeString, "TRUE"));
  EXPECT_EQ(target->get_Short(), 1);
  EXPECT_FALSE(target->get_IsNull());
  target->Assign(*From(kTypeMoney, "7"));
  EXPECT_EQ(target->get_Short(), 7) << "Money converts into a Short";
  smart_ptr<I_Value> date = test::MakeValue(kTypeDate);
  try {
    date->Assign(*From(kTypeMoney, "1"));
    FAIL() << "Money does not convert into a Date";
  } catch (const xValueError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_VALUE_INVALID);
    EXPECT_EQ(test::Utf8(e.get_Param(1)), "Money");
    EXPECT_EQ(test::Utf8(e.get_Param(2)), "Date");
  }
}

}  // namespace
}  // namespace convert_value_test
}  // namespace tqr
