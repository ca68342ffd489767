// The table, vertical, CSV and JSON forms of a result, byte for byte, over
// rows the test scripts.
#include <gtest/gtest.h>

#include "tools/output/captured_output.h"
#include "tools/output/csv_formatter.h"
#include "tools/output/json_formatter.h"
#include "tools/output/output_options.h"
#include "tools/output/scripted_cursor.h"
#include "tools/output/table_formatter.h"

namespace tqr::test {
namespace {

using ZCLI::ZCLI_EOutputFormat;
using Layout = ZCLI::ZCLI_TableFormatter::Layout;

std::vector<std::string> const kNames{"id", "name"};
std::vector<ScriptedRow> const kRows{{"1", "Hello"}, {"2", "Bob"}};

std::string Table(ZCLI::ZCLI_FormattedCursor const& cursor, Layout const& layout) {
  return CapturedOutput([&] { ZCLI::ZCLI_TableFormatter::render(cursor, layout); });
}

TEST(TableFormatter, PrintsTheBorderedTable) {
  EXPECT_EQ(Table(ScriptedCursor(kNames, kRows), {}),
            "+----+-------+\n| id | name  |\n+----+-------+\n| 1  | Hello |\n| 2  | Bob   "
            "|\n+----+-------+\n(2 rows)\n");
}

TEST(TableFormatter, PrintsVerticalRecords) {
  Layout layout;
  layout.format = ZCLI_EOutputFormat::VerticalUnbounded;
  EXPECT_EQ(Table(ScriptedCursor(kNames, kRows), layout),
            "-[ RECORD 1 ]---------------------------\nid   | 1\nname | Hello\n\n"
            "-[ RECORD 2 ]---------------------------\nid   | 2\nname | Bob\n(2 rows)\n");
}

struct LayoutCase {
  char const* name;
  Layout layout;
  std::vector<std::string> names;
  std::vector<ScriptedRow> rows;
  std::string out;
};

void PrintTo(LayoutCase const& c, std::ostream* os) {
  *os << c.name;
}

Layout With(ZCLI_EOutputFormat format, std::optional<unsigned> width = std::nullopt, bool noHeader = false,
            ZCLI::ZCLI_CellLimits limits = {}) {
  Layout layout;
  layout.format = format;
  layout.terminalWidth = width;
  layout.noHeader = noHeader;
  layout.limits = limits;
  return layout;
}

class TableLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(TableLayouts, PrintsTheExpectedText) {
  LayoutCase const& c = GetParam();
  EXPECT_EQ(Table(ScriptedCursor(c.names, c.rows), c.layout), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableLayouts,
    testing::Values(
        LayoutCase{"no_rows", {}, {"a"}, {}, "+---+\n| a |\n+---+\n+---+\n(0 rows)\n"},
        LayoutCase{
            "no_rows_vertical", With(ZCLI_EOutputFormat::VerticalWrapped, 30), {"a"}, {}, "(0 rows)\n"},
        LayoutCase{"no_columns", {}, {}, {}, ""},
        LayoutCase{"one_row_count", {}, {"a"}, {{"x"}}, "+---+\n| a |\n+---+\n| x |\n+---+\n(1 row)\n"},
        LayoutCase{"null_reads_NULL",
                   {},
                   {"a"},
                   {{std::nullopt}},
                   "+------+\n| a    |\n+------+\n| NULL |\n+------+\n(1 row)\n"},
        LayoutCase{"no_header_keeps_name_width",
                   With(ZCLI_EOutputFormat::Unbounded, std::nullopt, true),
                   {"long"},
                   {{"x"}},
                   "+------+\n| x    |\n+------+\n(1 row)\n"},
        LayoutCase{"no_header_records",
                   With(ZCLI_EOutputFormat::VerticalUnbounded, std::nullopt, true),
                   {"id"},
                   {{"7"}},
                   "-[ RECORD 1 ]---------------------------\n7\n(1 row)\n"},
        LayoutCase{"control_characters_shown",
                   {},
                   {"v"},
                   {{"a\tb\x1b\x7f\xC2\x85\xEF\xBB\xBF"}},
                   "+----------------------+\n| v                    |\n+----------------------+\n"
                   "| a^Ib^[^?\\u0085\\uFEFF |\n+----------------------+\n(1 row)\n"},
        LayoutCase{"crlf_is_two_lines",
                   {},
                   {"v"},
                   {{"ab\r\ncd\re"}},
                   "+----+\n| v  |\n+----+\n| ab |\n| cd |\n| e  |\n+----+\n(1 row)\n"},
        LayoutCase{
            "max_lines_cuts_with_dots",
            With(ZCLI_EOutputFormat::Unbounded, std::nullopt, false, {0, 2}),
            {"v"},
            {{"1\n2\n3\n4\n5"}, {"a\nb"}},
            "+-----+\n| v   |\n+-----+\n| 1   |\n| 2   |\n| ... |\n| a   |\n| b   |\n+-----+\n(2 rows)\n"},
        LayoutCase{"max_chars_adds_dots",
                   With(ZCLI_EOutputFormat::Unbounded, std::nullopt, false, {5, 0}),
                   {"v"},
                   {{"abcdefgh"}},
                   "+----------+\n| v        |\n+----------+\n| abcde... |\n+----------+\n(1 row)\n"},
        LayoutCase{"max_chars_keeps_a_surrogate_pair_whole",
                   With(ZCLI_EOutputFormat::Unbounded, std::nullopt, false, {3, 0}),
                   {"v"},
                   {{"ab\xF0\x9F\x98\x80z"}},
                   "+-------+\n| v     |\n+-------+\n| ab... |\n+-------+\n(1 row)\n"},
        LayoutCase{"wrapped_breaks_after_hyphen",
                   With(ZCLI_EOutputFormat::Wrapped, 9),
                   {"v"},
                   {{"a-b-c-d"}},
                   "+------+\n| v    |\n+------+\n| a-b- |\n| c-d  |\n+------+\n(1 row)\n"},
        LayoutCase{
            "wrapped_cuts_hard_without_breaks",
            With(ZCLI_EOutputFormat::Wrapped, 15),
            {"v"},
            {{"abcdefghijklmnopqrstuvwxyz0123"}},
            "+------------+\n| v          |\n+------------+\n| abcdefghij |\n| klmnopqrst |\n| uvwxyz0123 |\n"
            "+------------+\n(1 row)\n"},
        LayoutCase{"wrapped_shares_the_width_by_natural_widths",
                   With(ZCLI_EOutputFormat::Wrapped, 25),
                   {"a", "b"},
                   {{std::string(20, 'a'), std::string(10, 'b')}},
                   "+--------------+-------+\n| a            | b     |\n+--------------+-------+\n"
                   "| aaaaaaaaaaaa | bbbbb |\n| aaaaaaaa     | bbbbb |\n+--------------+-------+\n(1 row)\n"},
        LayoutCase{
            "wrapped_without_width_is_unbounded",
            With(ZCLI_EOutputFormat::Wrapped),
            {"v"},
            {{"abcdefghijklmnopqrstuvwxyz"}},
            "+----------------------------+\n| v                          |\n+----------------------------+\n"
            "| abcdefghijklmnopqrstuvwxyz |\n+----------------------------+\n(1 row)\n"},
        LayoutCase{"auto_narrow_terminal_goes_vertical",
                   With(ZCLI_EOutputFormat::Auto, 20),
                   {"a", "b", "c", "d", "e", "f", "g"},
                   {{"1", "2", "3", "4", "5", "6", "7"}},
                   "-[ RECORD 1 ]------\na | 1\nb | 2\nc | 3\nd | 4\ne | 5\nf | 6\ng | 7\n(1 row)\n"},
        LayoutCase{"vertical_wrapped_value",
                   With(ZCLI_EOutputFormat::VerticalWrapped, 12),
                   {"id"},
                   {{"abcdefghijkl"}},
                   "-[ RECORD 1 ]-\nid | abcdefg\n     hijkl\n(1 row)\n"},
        LayoutCase{"unwrapped_records_keep_a_cut_value_on_one_line",
                   With(ZCLI_EOutputFormat::VerticalUnbounded, std::nullopt, false, {3, 0}),
                   {"id"},
                   {{"hello"}},
                   "-[ RECORD 1 ]---------------------------\nid | hel...\n(1 row)\n"},
        LayoutCase{"record_names_in_display_form",
                   With(ZCLI_EOutputFormat::VerticalUnbounded),
                   {"a\x1b[31mb"},
                   {{"1"}},
                   "-[ RECORD 1 ]---------------------------\na^[[31mb | 1\n(1 row)\n"},
        LayoutCase{"empty_names_never_give_width_0",
                   With(ZCLI_EOutputFormat::Wrapped, 9),
                   {"", ""},
                   {{"abc", "de"}},
                   "+---+---+\n|   |   |\n+---+---+\n| a | d |\n| b | e |\n| c |   |\n+---+---+\n(1 row)\n"},
        LayoutCase{"max_chars_below_the_name_length",
                   With(ZCLI_EOutputFormat::Wrapped, 16, false, {1, 0}),
                   {"abcdef", "x"},
                   {{"long value", "y"}},
                   "+------+---+\n| a... | x |\n+------+---+\n| l... | y |\n+------+---+\n(1 row)\n"}),
    [](testing::TestParamInfo<LayoutCase> const& row) { return std::string(row.param.name); });

TEST(CsvFormatter, PrintsTheExampleWithNullsEmpty) {
  std::string out = CapturedOutput([] {
    ZCLI::ZCLI_CSVFormatter::render(ScriptedCursor(kNames, {{"1", "Hello"}, {"2", std::nullopt}}), u',',
                                    false);
  });
  EXPECT_EQ(out, "id,name\n1,Hello\n2,\n");
}

TEST(CsvFormatter, QuotesOnlyWhatNeedsIt) {
  struct Case {
    char const* text;
    char16_t separator;
    char const* field;
  } const cases[] = {{"a,b", ',', "\"a,b\""},
                     {"a;b", ',', "a;b"},
                     {"a;b", ';', "\"a;b\""},
                     {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
                     {"two\nlines", ',', "\"two\nlines\""},
                     {"cr\r", ',', "\"cr\r\""},
                     {"", ',', ""},
                     {"tab\there", ',', "tab\there"},
                     {"a\xC2\xA7"
                      "b",
                      u'\u00A7',
                      "\"a\xC2\xA7"
                      "b\""},
                     {"a,b", u'\u00A7', "a,b"},
                     // Beyond Latin-1 the whole unit is the separator, not its low byte.
                     {"a\xE4\xB8\xAD"
                      "b",
                      u'\u4E2D',
                      "\"a\xE4\xB8\xAD"
                      "b\""},
                     {"a-b", u'\u4E2D', "a-b"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ZCLI::utf16ToUtf8(ZCLI::quoteCsvField(ZCLI::utf8ToUtf16(c.text), c.separator)), c.field);
  }
}

TEST(JsonFormatter, PrintsTheExampleWithNullLiteral) {
  std::string out = CapturedOutput([] {
    ZCLI::ZCLI_JSONFormatter::render(ScriptedCursor(kNames, {{"1", "Hello"}, {"2", std::nullopt}}));
  });
  EXPECT_EQ(out, "[\n  {\"id\": \"1\", \"name\": \"Hello\"},\n  {\"id\": \"2\", \"name\": null}\n]\n");
}

TEST(JsonFormatter, EmptyResults) {
  EXPECT_EQ(CapturedOutput([] { ZCLI::ZCLI_JSONFormatter::render(ScriptedCursor({"a"}, {})); }), "[\n]\n");
  EXPECT_EQ(CapturedOutput([] { ZCLI::ZCLI_JSONFormatter::render(ScriptedCursor({}, {})); }), "[]\n");
  EXPECT_EQ(CapturedOutput([] { ZCLI::ZCLI_CSVFormatter::render(ScriptedCursor({}, {}), u',', false); }), "");
}

TEST(JsonFormatter, EscapesControlsQuotesAndSlashes) {
  EXPECT_EQ(ZCLI::utf16ToUtf8(ZCLI::jsonEscaped(ZCLI::utf8ToUtf16("a\tb\nc\"d/e\\f\x7f\xC3\xA9"))),
            "a\\u0009b\\u000ac\\\"d\\/e\\\\f\x7f\xC3\xA9");
}

TEST(AccompanyingLines, AffectedCountAndLineBreaks) {
  EXPECT_EQ(CapturedOutput([] { ZCLI::printAffectedCount(1); }), "1 row affected\n");
  EXPECT_EQ(CapturedOutput([] { ZCLI::printAffectedCount(0); }), "0 rows affected\n");
  EXPECT_EQ(CapturedOutput([] { ZCLI::printAffectedCount(12); }), "12 rows affected\n");
  EXPECT_EQ(CapturedOutput([] { ZCLI::printExecutionTime(std::chrono::steady_clock::now()); }),
            "Execution time: 0 ms\n");
  EXPECT_EQ(ZCLI::normalizeLineBreaks("a\r\nb\rc\n"), "a\nb\nc\n");
}

TEST(BinaryCells, HexAndBase64) {
  char const bytes[] = {0x00, static_cast<char>(0xFF)};
  EXPECT_EQ(ZCLI::utf16ToUtf8(ZCLI::encodeBinary(bytes, 2, ZCLI::ZCLI_EBinaryEncoding::Hex)), "\\x00 FF");
  EXPECT_EQ(ZCLI::utf16ToUtf8(ZCLI::encodeBinary(bytes, 2, ZCLI::ZCLI_EBinaryEncoding::Base64)), "AP8=");
  EXPECT_EQ(ZCLI::encodeBinary(bytes, 0, ZCLI::ZCLI_EBinaryEncoding::Hex), u"");
  EXPECT_EQ(ZCLI::encodeBinary(nullptr, 2, ZCLI::ZCLI_EBinaryEncoding::Base64), u"");
}

}  // namespace
}  // namespace tqr::test
