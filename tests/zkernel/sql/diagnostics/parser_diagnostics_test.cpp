#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "support/kernel_environment.h"
#include "zkernel/sql/diagnostics/parser_error_report.h"
#include "zkernel/sql/parser/lexer.h"
#include "zkernel/sql/parser/token_list.h"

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

}  // namespace
}  // namespace tqr::zsql
