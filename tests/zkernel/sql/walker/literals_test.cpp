// Literals of every kind walked into constant nodes, and the number readers
// behind them.
#include <antlr/RecognitionException.hpp>
#include <cstdint>
#include <limits>

#include "support/error_of.h"
#include "walker_fixture.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr::zsql::test {
namespace literals_test {
namespace {

using Literals = WalkerFixture;

struct IntegerCase {
  char const* sql;
  uint32_t valueType;
  int64_t value;
  bool isUnsigned;
};

TEST_F(Literals, IntegerLiteralsKeepTheirValueUncheckedAndTheirType) {
  IntegerCase const cases[] = {
      {"5", kTypeULLong, 5, true},
      {"-5", kTypeLLong, -5, false},
      // The lowest value keeps its last digit.
      {"-9223372036854775808", kTypeLLong, std::numeric_limits<int64_t>::min(), false},
      {"00018446744073709551615", kTypeULLong, -1, true},
      {"-9223372036854775807", kTypeLLong, -9223372036854775807, false},
      {"18446744073709551615", kTypeULLong, -1, true},
      {"0xFFFFFFFFFFFFFFFF", kTypeLLong, -1, false},
      {"0x1F", kTypeLLong, 31, false},
      {"byte '300'", kTypeByte, 300, false},
      {"tinyint '-7'", kTypeByte, -7, false},
      {"short ''", kTypeShort, 0, false},
      {"ushort ''", kTypeUShort, 0, true},
      {"short '-12'", kTypeShort, -12, false},
      {"medium '70000'", kTypeMedium, 70000, false},
      {"umedium '5'", kTypeUMedium, 5, true},
      {"long '-2147483649'", kTypeLong, -2147483649LL, false},
      {"ulong '4294967296'", kTypeULong, 4294967296LL, true},
      {"llong '99999999999999999999'", kTypeLLong, std::numeric_limits<int64_t>::max(), false},
      {"ullong '18446744073709551615'", kTypeULLong, -1, true},
  };
  for (IntegerCase const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodePtr node = Literal(c.sql);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->get_ValueType(), c.valueType);
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
    EXPECT_EQ(node->get_LLong(0), c.value);
    EXPECT_EQ(As<ENode_UInt>(node) != nullptr, c.isUnsigned);
    EXPECT_FALSE(node->get_IsNull());
  }
}

// A literal beyond the 64-bit range would stand for the nearest end of it.
TEST_F(Literals, IntegerLiteralsBeyondSixtyFourBitsAreRefused) {
  for (char const* sql :
       {"-9223372036854775809", "-18446744073709551615", "18446744073709551616", "99999999999999999999999"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(tqr::test::ErrorOf([&] { Literal(sql); }),
              static_cast<uint32_t>(ERR_NUMERIC_VALUE_OUT_OF_RANGE));
  }
}

TEST_F(Literals, BooleanLiteralsReadTrueOnAndNumbers) {
  struct Case {
    char const* sql;
    int64_t value;
  };
  Case const cases[] = {{"boolean 'ON'", 1}, {"boolean 'True'", 1}, {"boolean '2'", 1},
                        {"bit '-1'", 1},     {"boolean 'OFF'", 0},  {"boolean 'no'", 0},
                        {"boolean '0'", 0},  {"boolean ''", 0},     {"boolean 'truex'", 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodePtr node = Literal(c.sql);
    ASSERT_NE(As<ENode_Bool>(node), nullptr);
    EXPECT_EQ(node->get_ValueType(), kTypeBoolean);
    EXPECT_EQ(node->get_LLong(0), c.value);
  }
}

TEST_F(Literals, NumbersWithFractionsAndMoney) {
  struct Case {
    char const* sql;
    uint32_t valueType;
    double value;
  };
  Case const cases[] = {{"1.5", kTypeDouble, 1.5},          {"-1.5", kTypeDouble, -1.5},
                        {"1e3", kTypeDouble, 1000},         {"double '2.25'", kTypeDouble, 2.25},
                        {"money '12.5'", kTypeMoney, 12.5}, {"money ''", kTypeMoney, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodePtr node = Literal(c.sql);
    ASSERT_NE(As<ENode_Double>(node), nullptr);
    EXPECT_EQ(node->get_ValueType(), c.valueType);
    EXPECT_DOUBLE_EQ(node->get_Double(0), c.value);
  }
}

TEST_F(Literals, StringsKeepTheirTextEscapesIncluded) {
  struct Case {
    char const* sql;
    char const* text;
    uint32_t valueType;
  };
  Case const cases[] = {
      {"'it''s'", "it's", kTypeString},
      {"'ab' 'cd'", "abcd", kTypeString},
      {"''", "", kTypeString},
      {"'\xC3\xA9t\xC3\xA9'", "\xC3\xA9t\xC3\xA9", kTypeString},
      {"text 'long'", "long", kTypeText},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodePtr node = Literal(c.sql);
    ASSERT_NE(As<ENode_Str>(node), nullptr);
    EXPECT_EQ(node->get_ValueType(), c.valueType);
    EXPECT_EQ(Utf8(node->get_String(0, -1)), c.text);
  }
}

TEST_F(Literals, HexadecimalTextsBecomeBytesOfTheirType) {
  struct Case {
    char const* sql;
    uint32_t valueType;
    std::string hex;
  };
  Case const cases[] = {
      {"x'0F10'", kTypeFixedBinary, "0F10"},    {"fixedbinary '0102'", kTypeFixedBinary, "0102"},
      {"varbinary 'A0'", kTypeVarBinary, "A0"}, {"blob 'FF00'", kTypeBLOB, "FF00"},
      {"picture 'AB'", kTypePicture, "AB"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodePtr node = Literal(c.sql);
    auto* hex = As<ENode_HexStr>(node);
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(node->get_ValueType(), c.valueType);
    EXPECT_EQ(hex->get_HexText(), c.hex);
    EXPECT_EQ(hex->get_ByteCount(), c.hex.size() / 2);
  }
  ENodePtr node = Literal("x'0F10'");
  uint8_t const* bytes = node->get_Bytes(0);
  EXPECT_EQ(bytes[0], 0x0F);
  EXPECT_EQ(bytes[1], 0x10);
}

TEST_F(Literals, DatesAndTimesKeepTheirTextForTheirDatabase) {
  struct Case {
    char const* sql;
    uint32_t valueType;
    I_ENode::ResultType result;
  };
  Case const cases[] = {
      {"date '2024-02-29'", kTypeDate, I_ENode::kResult_DATE},
      {"time '10:20:30'", kTypeTime, I_ENode::kResult_TIME},
      {"datetime '2024-02-29 10:20:30'", kTypeDateTime, I_ENode::kResult_DATETIME},
      {"timestamp '2024-02-29 10:20:30'", kTypeDateTime, I_ENode::kResult_DATETIME},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodePtr node = Literal(c.sql);
    auto* date = As<ENode_DateTime_Imp>(node);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(node->get_ValueType(), c.valueType);
    EXPECT_EQ(node->get_ResultType(), c.result);
  }
  EXPECT_EQ(Utf8(As<ENode_DateTime_Imp>(Literal("date '2024-02-29'"))->get_Text()), "2024-02-29");
}

TEST_F(Literals, AFloatTypedLiteralIsNoLiteralOfTheWalker) {
  EXPECT_THROW(Literal("float '1.5'"), antlr::RecognitionException);
}

TEST_F(Literals, IntegerLiteralRuleTakesIntegersOnly) {
  auto integer = [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.integer_literal(t); };
  EXPECT_EQ(Walk<ENodePtr>("-7", &ZSQL_Parser::literal, integer)->get_LLong(0), -7);
  EXPECT_NE(As<ENode_UInt>(Walk<ENodePtr>("7", &ZSQL_Parser::literal, integer)), nullptr);
  EXPECT_THROW(Walk<ENodePtr>("1.5", &ZSQL_Parser::literal, integer), antlr::RecognitionException);
}

TEST(LiteralReaders, TrueCountsByItsFirstFourLetters) {
  for (char const* text : {"TRUE", "true", "TRUEX"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseInt64OrTrue(text), 1);
    uint64_t target = 9;
    ParseUInt64OrTrue(text, target);
    EXPECT_EQ(target, 1u);
  }
  EXPECT_EQ(ParseInt64OrTrue(" -42x"), -42);
  EXPECT_EQ(ParseInt64OrTrue("tru"), 0);
  uint64_t target = 9;
  ParseUInt64OrTrue("none", target);
  EXPECT_EQ(target, 9u) << "no digits leave the target";
  ParseUInt64OrTrue(" 18446744073709551615", target);
  EXPECT_EQ(target, std::numeric_limits<uint64_t>::max());
}

TEST(LiteralReaders, DecimalConversionsStopAtTheEndsOfTheirRange) {
  EXPECT_EQ(SignedDecimal("9223372036854775808"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(SignedDecimal("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(SignedDecimal("-99999999999999999999"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(SignedDecimal("  +12ab"), 12);
  EXPECT_EQ(SignedDecimal(""), 0);
  EXPECT_EQ(UnsignedDecimal("-1"), std::numeric_limits<uint64_t>::max()) << "two's complement";
  EXPECT_EQ(UnsignedDecimal("99999999999999999999"), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(HexNumber("0x7fffffffffffffff"), uint64_t{0x7fffffffffffffff});
  EXPECT_EQ(HexNumber("1ffffffffffffffff"), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(HexNumber("0X1a"), 26u);
}

}  // namespace
}  // namespace literals_test
}  // namespace tqr::zsql::test
