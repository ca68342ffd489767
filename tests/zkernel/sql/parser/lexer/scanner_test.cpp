#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zkernel/sql/parser/lexer.h"
#include "zkernel/sql/parser/parser_test_support.h"
#include "zkernel/sql/parser/token_list.h"

namespace tqr::zsql {
namespace {

using test::TokenList;

using ScanCase = test::TokensCase;
using ScannerTable = test::TokensTable;

TEST_P(ScannerTable, YieldsTokens) {
  test::ExpectTokens(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Words, ScannerTable,
    ::testing::Values(ScanCase{"SELECT Select select", {"\"select\"", "\"select\"", "\"select\""}},
                      ScanCase{"selects select2", {"identifier(selects)", "identifier(select2)"}},
                      ScanCase{"bit bit_length bi bit_",
                               {"\"bit\"", "\"bit_length\"", "identifier(bi)", "identifier(bit_)"}},
                      ScanCase{"__send_udp_message", {"\"__send_udp_message\""}},
                      ScanCase{"continue restart hour",
                               {"identifier(continue)", "identifier(restart)", "identifier(hour)"}},
                      ScanCase{"PARENTDIRECTION", {"\"ParentDirection\""}},
                      ScanCase{"abc$def abc@def na\xc3\xafve #t @v",
                               {"identifier(abc$def)", "identifier(abc@def)", "identifier(na\xc3\xafve)",
                                "identifier(#t)", "identifier(@v)"}},
                      ScanCase{"`select` \"a b\"", {"identifier(`select`)", "identifier(\"a b\")"}},
                      ScanCase{"--x\nSELECT", {"\"select\""}},
                      ScanCase{"a /* c */ b // d\r\n", {"identifier(a)", "identifier(b)"}}),
    test::SqlCaseName());

INSTANTIATE_TEST_SUITE_P(
    Numbers, ScannerTable,
    ::testing::Values(
        ScanCase{"0x1F 0x5", {"NUM_HEX(0x1F)", "NUM_HEX(0x5)"}}, ScanCase{"0X1F", {"<0>(0X1F)"}},
        ScanCase{"1. 1.5 .5 1e5 1E+5",
                 {"NUM_FLOAT(1.)", "NUM_FLOAT(1.5)", "NUM_FLOAT(.5)", "NUM_FLOAT(1e5)", "NUM_FLOAT(1E+5)"}},
        ScanCase{"1e", {"<0>(1e)"}},
        ScanCase{"4200A 42000 12345A", {"SQLSTATE(4200A)", "UINT(42000)", "<0>(12345A)"}},
        ScanCase{"a.b 1.x", {"identifier(a)", "DOT(.)", "identifier(b)", "<0>(1.x)"}}),
    test::SqlCaseName());

INSTANTIATE_TEST_SUITE_P(
    Literals, ScannerTable,
    ::testing::Values(
        ScanCase{"'it''s' 'it\\'s' 'a\\b'",
                 {"STRING_LITERAL('it''s')", "STRING_LITERAL('it\\'s')", "STRING_LITERAL('a\\b')"}},
        ScanCase{"x'0A' X'ff'", {"STRING_LITERAL_HEX('0A')", "STRING_LITERAL_HEX('ff')"}},
        ScanCase{"$$x$$", {"STRING_LITERAL($$x$$)"}},
        ScanCase{"$f$ a $$b$$ c $f$", {"STRING_LITERAL($f$ a $$b$$ c $f$)"}},
        ScanCase{"$f$ a $ b $f$", {"STRING_LITERAL($f$ a $ b $f$)"}}, ScanCase{"$1", {"'$'", "UINT(1)"}}),
    test::SqlCaseName());

INSTANTIATE_TEST_SUITE_P(Operators, ScannerTable,
                         ::testing::Values(ScanCase{"!= <> !x", {"'<>'", "'<>'", "\"not\"", "identifier(x)"}},
                                           ScanCase{"a&&b a||b",
                                                    {"identifier(a)", "\"and\"", "identifier(b)",
                                                     "identifier(a)", "'||'", "identifier(b)"}},
                                           ScanCase{"** *=* *= =* :: : -> << >> <= >=",
                                                    {"'**'", "'*=*'", "'*='", "'=*'", "'::'", "':'", "'->'",
                                                     "'<<'", "'>>'", "'<='", "'>='"}},
                                           ScanCase{":=", {"':'", "'='"}}),
                         test::SqlCaseName());

// A failed scan never yields an end of input in the middle of the text:
// everything from an unclosed delimiter on is one refused token.
INSTANTIATE_TEST_SUITE_P(
    Refused, ScannerTable,
    ::testing::Values(ScanCase{"a&b", {"identifier(a)", "<0>(&)", "identifier(b)"}},
                      ScanCase{"{ ~ \\", {"<0>({)", "<0>(~)", "<0>(\\)"}}, ScanCase{"'abc", {"<0>('abc)"}},
                      ScanCase{"DELETE FROM t \"WHERE id=3",
                               {"\"delete\"", "\"from\"", "identifier(t)", "<0>(\"WHERE id=3)"}},
                      ScanCase{"a/*b", {"identifier(a)", "<0>(/*b)"}}, ScanCase{"$a$ x", {"<0>($a$ x)"}},
                      ScanCase{"x'0", {"<0>(x'0)"}},
                      ScanCase{std::string("a\0b", 3),
                               {"identifier(a)", std::string("<0>(\0)", 6), "identifier(b)"}}),
    test::SqlCaseName());

TEST(Scanner, NeverReadsPastTheEndOfAnUnterminatedBuffer) {
  // Each text sits in a heap block of exactly its size, so reading one byte
  // too far is caught by the address sanitizer.
  for (std::string sql : {"'abc", "\"ab", "`ab",  "x'0", "$a$ b", "$a$ $b$ c", "/* x", "/", "-", "--c", "12e",
                          "12e+", "0x",   "4200", "$",   "abc",   "<",         "*=",   ".", "!", "\r"}) {
    std::unique_ptr<char[]> buffer(new char[sql.size()]);
    std::copy(sql.begin(), sql.end(), buffer.get());
    ZLexerWithAllocator lexer;
    lexer.put_SqlString(buffer.get(), buffer.get() + sql.size());
    lexer.GetAllTokens();
    ASSERT_FALSE(lexer.get_Tokens().empty()) << sql;
    EXPECT_EQ(lexer.get_Tokens().back()->type, ZSQLTokenTypes::EOF_) << sql;
  }
}

TEST(Scanner, DeeplyNestedDollarQuotesNeedNoRecursion) {
  constexpr int kDepth = 100000;
  std::string open, close;
  for (int i = 0; i < kDepth; ++i) open += "$t" + std::to_string(i) + "$";
  for (int i = kDepth - 1; i >= 0; --i) close += "$t" + std::to_string(i) + "$";
  EXPECT_EQ(TokenList(open).front(), "<0>(" + open + ")");
  auto tokens = TokenList(open + "x" + close);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].rfind("STRING_LITERAL(", 0), 0u);
}

TEST(Scanner, CountsLinesAndLineStarts) {
  ZLexer lexer;
  const std::string sql = "a\r\nb\nc";
  lexer.put_SqlString(sql.data(), sql.data() + sql.size());
  lexer.GetAllTokens();
  EXPECT_EQ(lexer.get_Line(), 3u);
  EXPECT_EQ(lexer.get_LineStart(), sql.data() + 5);
  EXPECT_EQ(lexer.get_SqlStringLength(), 6u);
}

TEST(Scanner, PositionsAndColumnsCountUtf16Units) {
  struct Case {
    std::string sql;
    std::uint32_t position, line, column;
  };
  for (const Case& c : {Case{"\xc3\xa9 x", 3, 1, 3},          // two-byte character
                        Case{"\xf0\x9f\x98\x80 x", 4, 1, 4},  // a surrogate pair in UTF-16
                        Case{"'\xe2\x82\xac' x", 5, 1, 5},    // inside a literal
                        Case{"/* \xc3\xa9 */ x", 9, 1, 9},    // inside a comment
                        Case{"\xc3\xa9\n  x", 5, 2, 3}}) {
    ZLexerWithAllocator lexer;
    lexer.put_SqlString(c.sql.data(), c.sql.data() + c.sql.size());
    lexer.GetAllTokens();
    const auto& tokens = lexer.get_Tokens();
    ASSERT_GE(tokens.size(), 2u) << c.sql;
    const ZToken* x = tokens[tokens.size() - 2];
    EXPECT_EQ(x->position, c.position) << c.sql;
    EXPECT_EQ(x->line, c.line) << c.sql;
    EXPECT_EQ(x->column, c.column) << c.sql;
  }
}

TEST(Scanner, TheEndOfInputStandsJustAfterTheLastToken) {
  struct Case {
    std::string sql;
    std::uint32_t line, column;
  };
  for (const Case& c : {Case{"x abc", 1, 6},                   // plain
                        Case{"x '\xc3\xa9'", 1, 6},            // a two-byte character in it
                        Case{"x \"\xf0\x9f\x98\x80\"", 1, 7},  // a surrogate pair in UTF-16
                        Case{"x 'a\nb\xc3\xa9'", 2, 4},        // a line break in it
                        Case{"x 'a\r\nb'", 2, 3},              // CR LF in it
                        Case{"x\n  DROP TABLE", 2, 13}}) {     // the last of a folded pair
    ZLexerWithAllocator lexer;
    lexer.put_SqlString(c.sql.data(), c.sql.data() + c.sql.size());
    lexer.GetAllTokens();
    const ZToken* eof = lexer.get_Tokens().back();
    ASSERT_EQ(eof->type, ZSQLTokenTypes::EOF_) << c.sql;
    EXPECT_EQ(eof->line, c.line) << c.sql;
    EXPECT_EQ(eof->column, c.column) << c.sql;
  }
}

}  // namespace
}  // namespace tqr::zsql
