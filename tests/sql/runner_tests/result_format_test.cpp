#include "sql/runner/result_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace tqr::sqltest {
namespace {

struct FormatCase {
  const char* name;
  char type;
  ResultValue value;
  bool ok;
  std::string text;
};

void PrintTo(const FormatCase& row, std::ostream* out) {
  *out << row.name;
}

class FormatValueTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatValueTest, WritesTheValueAsItsLetterSays) {
  FormattedValue formatted = FormatValue(GetParam().type, GetParam().value);
  EXPECT_EQ(formatted.ok, GetParam().ok);
  EXPECT_EQ(formatted.text, GetParam().text);
}

const FormatCase kFormatCases[] = {
    {"null under I", 'I', std::monostate{}, true, "NULL"},
    {"null under T", 'T', std::monostate{}, true, "NULL"},
    {"null under R", 'R', std::monostate{}, true, "NULL"},
    {"integer under I", 'I', int64_t{42}, true, "42"},
    {"negative integer", 'I', int64_t{-7}, true, "-7"},
    {"smallest integer", 'I', std::numeric_limits<int64_t>::min(), true, "-9223372036854775808"},
    {"largest unsigned integer", 'I', std::numeric_limits<uint64_t>::max(), true, "18446744073709551615"},
    {"integer under R stays exact", 'R', int64_t{9007199254740993}, true, "9007199254740993"},
    {"integer under T", 'T', int64_t{5}, true, "5"},
    {"real under R", 'R', 2.5, true, "2.5"},
    {"a tenth is not 0.1000000000000000055", 'R', 0.1, true, "0.1"},
    {"whole real has no fraction", 'R', 3.0, true, "3"},
    {"negative zero", 'R', -0.0, true, "-0"},
    {"large real", 'R', 1e21, true, "1e+21"},
    {"small real", 'R', 1.5e-7, true, "1.5e-07"},
    {"a third to the last digit", 'R', 1.0 / 3.0, true, "0.3333333333333333"},
    {"real under T", 'T', 0.25, true, "0.25"},
    {"real under I is a mismatch", 'I', 1.0, false, "a real where the record says I"},
    {"text under T", 'T', std::string("abc"), true, "abc"},
    {"empty text", 'T', std::string(), true, "(empty)"},
    {"text of a space is no empty text", 'T', std::string(" "), true, " "},
    {"the text NULL is not null", 'T', std::string("NULL"), true, "NULL"},
    {"control characters keep one line", 'T', std::string("a\nb\tc\r"), true, "a@b@c@"},
    {"UTF-8 stays", 'T', std::string("\xC3\xBC\xE2\x82\xAC"), true, "\xC3\xBC\xE2\x82\xAC"},
    {"text under I is a mismatch", 'I', std::string("1"), false, "a text where the record says I"},
    {"text under R is a mismatch", 'R', std::string("1.5"), false, "a text where the record says R"},
};

INSTANTIATE_TEST_SUITE_P(Letters, FormatValueTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& row) { return tqr::test::CaseName(row.index, row.param.name); });

// The R text is exact: it reads back as the very double it came from.
TEST(FormatValueTest, RealTextReadsBackAsTheSameDouble) {
  const double values[] = {0.1 + 0.2,
                           1e-310,
                           5e-324,
                           std::numeric_limits<double>::max(),
                           123456.789,
                           -2.0 / 7.0,
                           std::nextafter(1.0, 2.0)};
  for (double value : values) {
    FormattedValue formatted = FormatValue('R', value);
    SCOPED_TRACE(formatted.text);
    double back = 0;
    auto [end, error] =
        std::from_chars(formatted.text.data(), formatted.text.data() + formatted.text.size(), back);
    ASSERT_EQ(error, std::errc());
    EXPECT_EQ(end, formatted.text.data() + formatted.text.size());
    EXPECT_EQ(back, value);
  }
}

TEST(FormatRowsTest, WritesRowByRowAndNamesTheMismatch) {
  auto values = FormatRows("IT", {{int64_t{1}, std::string("a")}, {std::monostate{}, std::string()}});
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(values));
  EXPECT_EQ(std::get<std::vector<std::string>>(values),
            (std::vector<std::string>{"1", "a", "NULL", "(empty)"}));

  auto mismatch = FormatRows("IT", {{int64_t{1}, std::string("a")}, {std::string("b"), std::string("c")}});
  ASSERT_TRUE(std::holds_alternative<std::string>(mismatch));
  EXPECT_EQ(std::get<std::string>(mismatch), "row 2, column 1: a text where the record says I");

  auto shortRow = FormatRows("II", {{int64_t{1}}});
  ASSERT_TRUE(std::holds_alternative<std::string>(shortRow));
  EXPECT_EQ(std::get<std::string>(shortRow), "row 1 has 1 values");
}

TEST(HashValuesTest, HashesEachValueWithItsLineEnd) {
  EXPECT_EQ(HashValues({"1", "2"}), "2 values hashing to 6ddb4095eb719e2a9f0a3f95677d24e0");
  EXPECT_EQ(HashValues({}), "0 values hashing to d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(HashValues({"NULL", "(empty)", "\xC3\xBC"}),
            "3 values hashing to 4c64884e4f8a801ff1c917ec62db4160");
  // The line ends part the values: "12" is not "1", "2".
  auto digest = [](const std::string& line) { return line.substr(line.rfind(' ') + 1); };
  EXPECT_NE(digest(HashValues({"12"})), digest(HashValues({"1", "2"})));
}

}  // namespace
}  // namespace tqr::sqltest
