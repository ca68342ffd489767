#include "zkernel/sql/parser/token_list.h"

#include <gtest/gtest.h>

#include <antlr/TokenStreamIOException.hpp>
#include <string>
#include <vector>

#include "zkernel/sql/parser/parser_test_support.h"
#include "zkernel/sql/parser/token_list_cmd.h"
#include "zkernel/sql/parser/token_stream.h"

namespace tqr::zsql {
namespace {

using FoldCase = test::TokensCase;
using Folding = test::TokensTable;

TEST_P(Folding, FoldsCommandKeywords) {
  test::ExpectTokens(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Create, Folding,
    ::testing::Values(
        FoldCase{
            "create or replace view v as select 1",
            {"IMG_CREATE_VIEW", "\"or\"", "\"replace\"", "identifier(v)", "\"as\"", "\"select\"", "UINT(1)"}},
        FoldCase{"create unique index", {"IMG_CREATE_INDEX", "\"unique\""}},
        FoldCase{"create fts index", {"IMG_CREATE_INDEX", "IMG_FTS"}},
        FoldCase{"CREATE FTS INDEX", {"IMG_CREATE_INDEX", "IMG_FTS"}},
        FoldCase{"create \"fts\" index", {"IMG_CREATE_INDEX", "identifier(\"fts\")"}},
        FoldCase{"create binary link l", {"IMG_CREATE_BINARY_LINK", "identifier(l)"}},
        // "binary" not followed by "link" is an ordinary modifier, kept for the grammar to judge.
        FoldCase{"create binary x table t",
                 {"IMG_CREATE_TABLE", "\"binary\"", "identifier(x)", "identifier(t)"}},
        FoldCase{"create a b c d e f g h table t",
                 {"\"create\"", "identifier(a)", "identifier(b)", "identifier(c)", "identifier(d)",
                  "identifier(e)", "identifier(f)", "identifier(g)", "identifier(h)", "\"table\"",
                  "identifier(t)"}},
        FoldCase{"create temporary", {"\"create\"", "\"temporary\""}},
        // CREATE as a trigger event: "on" and ',' end the modifiers, so a
        // later object keyword is not taken.
        FoldCase{"create on database", {"\"create\"", "\"on\"", "\"database\""}},
        FoldCase{"create, drop on database", {"\"create\"", "','", "\"drop\"", "\"on\"", "\"database\""}},
        FoldCase{"create or alter on database",
                 {"\"create\"", "\"or\"", "\"alter\"", "\"on\"", "\"database\""}}),
    test::SqlCaseName());

INSTANTIATE_TEST_SUITE_P(
    Pairs, Folding,
    ::testing::Values(
        FoldCase{"drop table if exists t", {"IMG_DROP_TABLE", "\"if\"", "\"exists\"", "identifier(t)"}},
        FoldCase{"drop aggregate f", {"IMG_DROP_FUNCTION_AGGR", "identifier(f)"}},
        FoldCase{"drop x", {"\"drop\"", "identifier(x)"}},
        FoldCase{"alter table t", {"IMG_ALTER_TABLE", "identifier(t)"}},
        FoldCase{"alter drop table", {"\"alter\"", "\"drop\"", "\"table\""}},
        FoldCase{"begin transaction", {"IMG_BEGIN_TRANSACTION"}},
        FoldCase{"begin tran", {"IMG_BEGIN_TRANSACTION"}},
        FoldCase{"backup database d", {"IMG_BACKUP_DATABASE", "identifier(d)"}},
        FoldCase{"backup sqlite database", {"IMG_BACKUP_DATABASE_SQLITE"}},
        FoldCase{"restore duckdb database", {"IMG_RESTORE_BACKUP_DATABASE_DUCKDB"}},
        FoldCase{"backup sqlite x", {"\"backup\"", "\"sqlite\"", "identifier(x)"}},
        FoldCase{"show index styles", {"IMG_SHOW_INDEX_STYLES"}},
        FoldCase{"show server status", {"\"show\"", "\"server\"", "\"status\""}},
        FoldCase{"show server log", {"IMG_SHOW_SERVER_LOG"}}, FoldCase{"show log", {"IMG_SHOW_SERVER_LOG"}},
        FoldCase{"show backup", {"IMG_SHOW_BACKUPS"}},
        FoldCase{"insert into t", {"IMG_INSERT_INTO", "identifier(t)"}},
        FoldCase{"insert t values (1)",
                 {"IMG_INSERT_INTO", "identifier(t)", "\"values\"", "'('", "UINT(1)", "')'"}},
        FoldCase{"insert('abc', 1)", {"\"insert\"", "'('", "STRING_LITERAL('abc')", "','", "UINT(1)", "')'"}},
        FoldCase{"current row", {"IMG_CURRENT_ROW"}},
        FoldCase{"unbounded following", {"IMG_UNBOUNDED_FOLLOWING"}},
        FoldCase{"set password", {"IMG_SET_PASSWORD"}},
        FoldCase{"set x = 1", {"\"set\"", "identifier(x)", "'='", "UINT(1)"}},
        FoldCase{"get property", {"IMG_GET_PROPERTY"}}, FoldCase{"link records", {"IMG_LINK_RECORDS"}},
        FoldCase{"unregister project", {"IMG_UNREGISTER_PROJECT"}},
        // The token read after a command keyword is not itself folded.
        FoldCase{"drop drop table", {"\"drop\"", "\"drop\"", "\"table\""}}),
    test::SqlCaseName());

INSTANTIATE_TEST_SUITE_P(
    Blocks, Folding,
    ::testing::Values(
        FoldCase{"if a then b; end if",
                 {"\"if\"", "identifier(a)", "\"then\"", "identifier(b)", "';'", "IMG_END_IF"}},
        FoldCase{"case when a then b end",
                 {"\"case\"", "\"when\"", "identifier(a)", "\"then\"", "identifier(b)", "\"end\""}},
        FoldCase{
            "case when a then b; end case",
            {"\"case\"", "\"when\"", "identifier(a)", "\"then\"", "identifier(b)", "';'", "IMG_END_CASE"}},
        FoldCase{"while a do b; end while",
                 {"\"while\"", "identifier(a)", "\"do\"", "identifier(b)", "';'", "IMG_END_WHILE"}},
        FoldCase{"loop end loop", {"\"loop\"", "IMG_END_LOOP"}},
        FoldCase{"repeat end repeat", {"\"repeat\"", "IMG_END_REPEAT"}},
        FoldCase{"begin select 1; end", {"\"begin\"", "\"select\"", "UINT(1)", "';'", "\"end\""}},
        FoldCase{"end end", {"\"end\"", "\"end\""}},
        // "if exists" opens no block, so the "end" closes the "begin".
        FoldCase{"begin drop table if exists t; end if",
                 {"\"begin\"", "IMG_DROP_TABLE", "\"if\"", "\"exists\"", "identifier(t)", "';'", "\"end\"",
                  "\"if\""}},
        // IF(...) and REPEAT(...) calls never see an END of their own; the
        // block below them still gets its END folded.
        FoldCase{"while a do x = if(b); end while",
                 {"\"while\"", "identifier(a)", "\"do\"", "identifier(x)", "'='", "\"if\"", "'('",
                  "identifier(b)", "')'", "';'", "IMG_END_WHILE"}},
        FoldCase{"if a then x = repeat(b); end if",
                 {"\"if\"", "identifier(a)", "\"then\"", "identifier(x)", "'='", "\"repeat\"", "'('",
                  "identifier(b)", "')'", "';'", "IMG_END_IF"}},
        // An END that is no block's (SHOW LOG ... FROM END) leaves the open
        // IF in place.
        FoldCase{"if a then show log 1 from end; end if",
                 {"\"if\"", "identifier(a)", "\"then\"", "IMG_SHOW_SERVER_LOG", "UINT(1)", "\"from\"",
                  "\"end\"", "';'", "IMG_END_IF"}},
        FoldCase{"case when a then x = case when b then 1 end; end case",
                 {"\"case\"", "\"when\"", "identifier(a)", "\"then\"", "identifier(x)", "'='", "\"case\"",
                  "\"when\"", "identifier(b)", "\"then\"", "UINT(1)", "\"end\"", "';'", "IMG_END_CASE"}}),
    test::SqlCaseName());

TEST(TokenStream, DeliversNormalTextsAndPositions) {
  const std::string sql = "'it''s' 'it\\'s' 'a\\b' \"a b\" $$d$$ x'0F' 'x' 'y'";
  ZLexerToAntlr stream(sql.data(), sql.data() + sql.size());
  std::vector<std::string> texts;
  for (antlr::RefToken t = stream.nextToken(); t->getType() != ZSQLTokenTypes::EOF_; t = stream.nextToken())
    texts.push_back(t->getText());
  EXPECT_EQ(texts, (std::vector<std::string>{"it's", "it's", "a\\b", "a b", "d", "0F", "x", "y"}));

  // Past the list the stream keeps answering the end of input.
  antlr::RefToken eof = stream.nextToken();
  EXPECT_EQ(eof->getType(), ZSQLTokenTypes::EOF_);
  EXPECT_EQ(eof->getText(), "EOF");
}

TEST(TokenStream, TokenPositionsSpanUtf16Units) {
  const std::string sql = "/*\xf0\x9f\x98\x80*/ 'h\xc3\xa9' x";
  ZLexerToAntlr stream(sql.data(), sql.data() + sql.size());
  antlr::RefToken token = stream.nextToken();
  const auto& s = static_cast<const ParserToken&>(*token);
  EXPECT_EQ(s.get_StartPosition(), 8u);
  EXPECT_EQ(s.get_EndPosition(), 12u);
}

TEST(TokenStream, RefusesInvalidTokensWithTheirPlace) {
  struct Case {
    std::string sql, message;
  };
  const Case cases[] = {
      {"select\n  'abc", "line 2:3: unterminated literal or comment"},
      {"select ~", "line 1:8: unexpected character '~'"},
      {std::string("select \0", 8), "line 1:8: unexpected byte 0x00"},
      {"select 12ab", "line 1:8: malformed number '12ab'"},
  };
  for (const Case& c : cases) {
    ZLexerToAntlr stream(c.sql.data(), c.sql.data() + c.sql.size());
    stream.nextToken();
    try {
      stream.nextToken();
      ADD_FAILURE() << "no exception for " << c.sql;
    } catch (const antlr::TokenStreamIOException& e) {
      EXPECT_EQ(e.getMessage(), c.message);
    }
  }
}

TEST(TokenStream, RewindsToTheFirstTokenAfterAPosition) {
  const std::string sql = "a; b; c";
  ZLexerToAntlr stream(sql.data(), sql.data() + sql.size());
  stream.put_ReadIndex(static_cast<std::uint32_t>(stream.get_Tokens().size()));
  stream.RewindTo(3);  // after "a;"
  EXPECT_EQ(stream.nextToken()->getText(), "b");
  stream.RewindTo(0);
  EXPECT_EQ(stream.nextToken()->getText(), "a");
}

// The scanner itself, token by token, for what the token list must agree with.
class GeneralScan : public ZLexer {
 public:
  struct Token {
    std::ptrdiff_t offset;
    tokInfo info;
  };
  std::vector<Token> All(const std::string& sql) {
    put_SqlString(sql.data(), sql.data() + sql.size());
    std::vector<Token> out;
    for (;;) {
      tokInfo info;
      const TokenKind kind = GetNextToken(info);
      if (kind != kSkipped) out.push_back({mPos - mStart, info});
      if (info.type == ZSQLTokenTypes::EOF_) return out;
      mPos += info.length;
    }
  }
};

// UTF-16 units in text[0, offset).
std::uint32_t Utf16Units(const std::string& text, std::ptrdiff_t offset) {
  std::uint32_t units = 0;
  for (std::ptrdiff_t i = 0; i < offset; ++i) {
    const auto c = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Words, numbers and one- and two-byte operators take a shortcut past the
// general scan; every record must come out as the general scan makes it.
TEST(TokenList, CommonTokensAgreeWithTheGeneralScan) {
  for (const std::string& sql : std::vector<std::string>{
           "a<b a<=b a<>b a<<b a>>b a>=b a>b a*b a**b a*=b a*=*b a:b a::b a:=b a=b a=*b", "<", ">", "*", ":",
           "12 12.5 12.x 12e3 12E+3 1e 0x1F 0X1F 4200A 42000 1234 123abc 12$ 1_000 12@ 12\xc3\xa9", "12",
           "4200", "x'0A' X'0a' x 'a' xy'a'", "abc$def a@b na\xc3\xafve selecT SeLeCt_x __send_udp_message",
           "abc", "a.b .5 a . 5 a..b", "\t\x0b a\r\nb\r c\n  d", "(a,b);[c]?%d+e",
           "\xc3\xa9 x \xf0\x9f\x98\x80 y", std::string("a\0b", 3), "a -- c\nb /* c */ c -> d - e / f"}) {
    SCOPED_TRACE(sql);
    ZLexerWithAllocator lexer;
    lexer.put_SqlString(sql.data(), sql.data() + sql.size());
    lexer.GetAllTokens();
    const auto expected = GeneralScan().All(sql);
    const auto& tokens = lexer.get_Tokens();
    ASSERT_EQ(tokens.size(), expected.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      SCOPED_TRACE("token " + std::to_string(i));
      const ZToken& t = *tokens[i];
      const tokInfo& info = expected[i].info;
      EXPECT_EQ(t.type, info.type);
      EXPECT_EQ(t.start - sql.data(), expected[i].offset);
      if (info.type != ZSQLTokenTypes::EOF_) {
        EXPECT_EQ(t.get_ByteLength(), info.length);
      }
      EXPECT_EQ(t.extraBytes, info.extraBytes);
      EXPECT_EQ(t.quoteLength, info.quoteLength);
      EXPECT_EQ(t.error, info.error);
      EXPECT_EQ(t.position, Utf16Units(sql, expected[i].offset) + 1);
      EXPECT_EQ(t.record == ZToken::kKeyword, info.keyword != nullptr);
    }
  }
}

TEST(TokenList, ResetKeepsOneArenaBlockForTheNextText) {
  ZLexerWithAllocator lexer;
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "select 'abc''d' from t; ";
  lexer.put_SqlString(big.data(), big.data() + big.size());
  lexer.GetAllTokens();
  EXPECT_GT(lexer.get_MemPool().get_BlockCount(), 1u);
  const std::string small = "select 1";
  lexer.put_SqlString(small.data(), small.data() + small.size());
  EXPECT_EQ(lexer.get_MemPool().get_BlockCount(), 1u);
  lexer.GetAllTokens();
  EXPECT_EQ(lexer.get_MemPool().get_BlockCount(), 1u);
  EXPECT_EQ(lexer.get_Tokens().size(), 3u);
}

}  // namespace
}  // namespace tqr::zsql

namespace tqr::zsql {
namespace {

TEST(TokenList, CopiesShareRecordsAndMovesTakeTheArena) {
  const std::string sql = "drop table t; 'it''s'";
  ZLexer3_Cmd source;
  source.put_SqlString(sql.data(), sql.data() + sql.size());
  source.GetAllTokens();
  source.get_Commands().push_back(7);

  ZLexer3_Cmd copy(source);
  EXPECT_EQ(copy.get_Tokens(), source.get_Tokens());
  EXPECT_EQ(copy.get_Commands(), source.get_Commands());
  EXPECT_EQ(copy.get_MemPool().get_BlockCount(), 0u);

  ZLexer3_Cmd moved(std::move(source));
  EXPECT_EQ(moved.get_Tokens(), copy.get_Tokens());
  EXPECT_EQ(moved.get_Commands(), std::vector<std::int32_t>{7});
  EXPECT_EQ(moved.get_MemPool().get_BlockCount(), 1u);
  unsigned length = 0;
  const ZToken* literal = moved.get_Tokens()[3];
  EXPECT_EQ(test::Name(literal->type), "STRING_LITERAL");
  const char* text = moved.GetNormalTokenStr(*literal, length);
  EXPECT_EQ(std::string(text, length), "it's");
}

}  // namespace
}  // namespace tqr::zsql
