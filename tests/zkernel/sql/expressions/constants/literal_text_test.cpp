#include "zkernel/sql/expressions/constants/literal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tqr {
namespace {

TEST(LiteralText, DecimalIntegersReadUpToTheFirstOtherCharacter) {
  struct Case {
    std::string text;
    int64_t expected;
  };
  const Case cases[] = {
      {"", 0},
      {"42", 42},
      {"  \t-17abc", -17},
      {"+8", 8},
      {"abc", 0},
      {"-", 0},
      {"12 34", 12},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    EXPECT_EQ(ParseLLongText(c.text), c.expected);
  }
}

TEST(LiteralText, HexadecimalNumbersHaveThirtyTwoBits) {
  struct Case {
    std::string text;
    uint32_t expected;
  };
  const Case cases[] = {
      {"", 0},
      {"10", 16},
      {"  0x1F", 31},
      {"0XfF", 255},
      {"ff zz", 255},
      {"0x", 0},
      {"0xg", 0},
      {"zz", 0},
      {"FFFFFFFF", 0xFFFFFFFFu},
      {"123456789", 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    EXPECT_EQ(ParseHexULongText(c.text), c.expected);
  }
}

TEST(LiteralText, TheTruePrefixIsFourLettersInAnyCase) {
  struct Case {
    std::u16string text;
    bool expected;
  };
  const Case cases[] = {
      {u"TRUE", true}, {u"true", true},   {u"tRuE", true},   {u"trueish", true}, {u"tru", false},
      {u"", false},    {u" true", false}, {u"FALSE", false}, {u"1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(StartsWithTrue(c.text), c.expected);
  }
}

}  // namespace
}  // namespace tqr
