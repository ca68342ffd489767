#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "support/kernel_environment.h"
#include "zkernel/sql/parser/lexer.h"
#include "zkernel/sql/parser/parser_error_report.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/parser/token_list.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace {

TEST(ParserErrorReport, WritesOneLinePerErrorOnlyWithAStream) {
  std::ostringstream stream;
  ReportParserError(&stream, "line 1:8: unexpected token");
  ReportParserError(&stream, "second");
  EXPECT_EQ(stream.str(), "line 1:8: unexpected token\nsecond\n");
  ReportParserError(nullptr, "nowhere");
}

TEST(ParserTokenNames, AboveTheCountThereIsNoName) {
  char const* const names[] = {"<0>", "EOF", "<2>", "NULL_TREE_LOOKAHEAD", "SELECT", nullptr};
  EXPECT_STREQ(TokenNameAt(names, 5, 1), "EOF");
  EXPECT_STREQ(TokenNameAt(names, 5, 4), "SELECT");
  EXPECT_EQ(TokenNameAt(names, 5, 5), nullptr);
  EXPECT_EQ(TokenNameAt(names, 5, 6), nullptr);
  EXPECT_EQ(TokenNameAt(names, 5, -1), nullptr);
}

TEST(LexerLines, ThreeLinesEndOnTheThirdWithItsStartAfterTheSecondBreak) {
  char const text[] = "select 1\nfrom t\nwhere x";
  ZLexer lexer;
  lexer.put_SqlString(text, text + std::strlen(text));
  lexer.GetAllTokens();
  EXPECT_EQ(lexer.get_Line(), 3u);
  EXPECT_EQ(lexer.get_LineStart(), std::strchr(std::strchr(text, '\n') + 1, '\n') + 1);
  EXPECT_EQ(lexer.get_SqlStringLength(), std::strlen(text));
}

TEST(LexerPool, AResetKeepsOneBlockForTheNextTextOfTheSameSize) {
  std::string text = "select 0";
  for (int i = 0; i < 50000; ++i) text += ", 1";
  ZLexerWithAllocator lexer;
  lexer.put_SqlString(text.data(), text.data() + text.size());
  lexer.GetAllTokens();
  ASSERT_GT(lexer.get_MemPool().get_BlockCount(), 1u);
  lexer.get_MemPool().Reset(false);
  EXPECT_EQ(lexer.get_MemPool().get_BlockCount(), 1u);
  std::string const same = "select 3, 4";
  lexer.put_SqlString(same.data(), same.data() + same.size());
  lexer.GetAllTokens();
  EXPECT_EQ(lexer.get_MemPool().get_BlockCount(), 1u);
  lexer.get_MemPool().Reset(true);
  EXPECT_EQ(lexer.get_MemPool().get_BlockCount(), 0u);
}

// ---- the grammar parser's own token names ----

struct TokenNameCase {
  char const* name;
  int index;  // INT_MAX stands for the parser's token count
  char const* expected;
};

void PrintTo(TokenNameCase const& row, std::ostream* out) {
  *out << row.name;
}

class GrammarTokenNames : public ::testing::TestWithParam<TokenNameCase> {};

TEST_P(GrammarTokenNames, ComeFromTheGeneratedTableWithinItsBounds) {
  SqlParser parser;
  ZSQL_Parser const& grammar = parser.get_GrammarParser();
  int const count = grammar.getNumTokens();
  int index = GetParam().index;
  if (index == INT_MAX) index = count;
  if (index == INT_MAX - 1) index = count + 1;
  char const* const name = grammar.getTokenName(index);
  if (GetParam().expected)
    EXPECT_STREQ(name, GetParam().expected);
  else
    EXPECT_EQ(name, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Parser, GrammarTokenNames,
    ::testing::Values(TokenNameCase{"Zero", 0, "<0>"}, TokenNameCase{"EndOfFile", 1, "EOF"},
                      TokenNameCase{"Two", 2, "<2>"},
                      TokenNameCase{"NullTreeLookahead", 3, "NULL_TREE_LOOKAHEAD"},
                      TokenNameCase{"Keyword", ZSQLTokenTypes::LITERAL_select, "\"select\""},
                      TokenNameCase{"TheNullEntryAtTheCount", INT_MAX, nullptr},
                      TokenNameCase{"AboveTheCount", INT_MAX - 1, nullptr},
                      TokenNameCase{"MinusOne", -1, nullptr},
                      TokenNameCase{"MostNegative", INT_MIN, nullptr}),
    [](::testing::TestParamInfo<TokenNameCase> const& row) { return std::string(row.param.name); });

TEST(GrammarTokenNamesTable, EndsWithANullEntryAndAgreesWithEachLookUp) {
  SqlParser parser;
  ZSQL_Parser const& grammar = parser.get_GrammarParser();
  char const* const* const names = grammar.getTokenNames();
  int const count = grammar.getNumTokens();
  EXPECT_EQ(names[count], nullptr);
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(names[i], nullptr) << i;
    EXPECT_EQ(grammar.getTokenName(i), names[i]) << i;
    EXPECT_EQ(ZSQL_Parser::TokenName(i), names[i]) << i;
  }
}

// ---- syntax errors: their texts, lines and columns ----

struct SyntaxErrorCase {
  char const* name;
  char16_t const* sql;
  char const* message;
};

void PrintTo(SyntaxErrorCase const& row, std::ostream* out) {
  *out << row.name;
}

std::string MessageOf(xException const& error) {
  return error.get_ErrorString().getBufferUtf8();
}

class SyntaxErrors : public ::testing::TestWithParam<SyntaxErrorCase> {};

TEST_P(SyntaxErrors, AreThrownAndReportedToTheErrorStreamWithLineAndColumn) {
  SqlParser parser;
  std::ostringstream stream;
  parser.put_ErrorStream(&stream);
  try {
    SqlEnvironmentList environments;
    parser.ParseCommand(nullptr, String(GetParam().sql), nullptr, nullptr, environments, false);
    ADD_FAILURE() << "the text parsed";
  } catch (xSQLParserError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_SQL_PARSER_ERROR);
    EXPECT_EQ(MessageOf(error), GetParam().message);
  }
  EXPECT_EQ(stream.str(), std::string(GetParam().message) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Parser, SyntaxErrors,
    ::testing::Values(
        SyntaxErrorCase{"UnknownFirstWord", u"selec 1", "line 1:1: unexpected token: selec"},
        SyntaxErrorCase{"WordOutOfPlace", u"select * frm t", "line 1:10: unexpected token: frm"},
        SyntaxErrorCase{"EndOnTheSecondLine", u"select 1\nfrom", "line 2:5: unexpected end of file"},
        SyntaxErrorCase{"ColumnsCountFromTheLineStart", u"select 1\n  from t\n    where",
                        "line 3:10: unexpected end of file"},
        SyntaxErrorCase{"EmptyLinesCount", u"select (1\n\n,", "line 3:2: unexpected end of file"},
        SyntaxErrorCase{"ExpectedTokenByItsName", u"create table t (a int",
                        "line 1:22: expecting ')', found ''"}),
    [](::testing::TestParamInfo<SyntaxErrorCase> const& row) { return std::string(row.param.name); });

TEST(SyntaxErrorsWithoutAStream, AreThrownAndWrittenNowhere) {
  SqlParser parser;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  SqlEnvironmentList environments;
  EXPECT_THROW(parser.ParseCommand(nullptr, String(u"selec 1"), nullptr, nullptr, environments, false),
               xSQLParserError);
  std::string const out = ::testing::internal::GetCapturedStdout();
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out + err, "");
}

TEST(SyntaxErrorsOfDumpCommands, AreReportedOnceAndCountLinesFromTheBufferStart) {
  SqlParser parser;
  parser.put_DoAllCommands(false);
  std::ostringstream stream;
  parser.put_ErrorStream(&stream);
  std::string const buffer = "commit;\n\n  selec 2;";
  char const* const begin = buffer.data();
  char const* const stop = begin + buffer.size();
  unsigned ran = 0;
  char const* next = parser.SqlExecuteDumpCommand(nullptr, begin, stop, 0, nullptr, ran);
  EXPECT_EQ(ran, 1u);
  EXPECT_EQ(stream.str(), "");
  try {
    parser.SqlExecuteDumpCommand(nullptr, next, stop, static_cast<unsigned>(next - begin), nullptr, ran);
    ADD_FAILURE() << "a misspelt command parsed";
  } catch (xSQLParserError const& error) {
    EXPECT_EQ(MessageOf(error), "line 3:3: unexpected token: selec");
  }
  EXPECT_EQ(stream.str(), "line 3:3: unexpected token: selec\n");
  EXPECT_EQ(ran, 1u);
}

}  // namespace
}  // namespace tqr::zsql
