#include "zkernel/sql/parser/sql_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zkernel/sql/parser/parser_test_support.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/transaction_nodes.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace sql_parser_test {
namespace {

String S(std::u16string_view text) {
  return String(text.data(), static_cast<int>(text.size()));
}

std::u16string U(const String& s) {
  return std::u16string(s.view());
}

// The texts of the environments a text parses into, against no database.
std::vector<std::u16string> Texts(SqlParser& parser, std::u16string_view text) {
  SqlEnvironmentList environments;
  parser.ParseCommand(nullptr, S(text), nullptr, nullptr, environments, false);
  std::vector<std::u16string> out;
  for (const auto& environment : environments) out.push_back(U(environment->mQueryText));
  return out;
}

// Expects the call to fail with the syntax error and a parameter holding `part`.
template <class F>
void ExpectSyntaxError(F&& call, std::u16string_view part) {
  try {
    call();
    ADD_FAILURE() << "no syntax error";
  } catch (const xSQLParserError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_SQL_PARSER_ERROR);
    EXPECT_NE(e.get_Param(1).view().find(part), std::u16string_view::npos)
        << "message: " << ::testing::PrintToString(U(e.get_Param(1)));
  }
}

TEST(SqlParserFacade, CutsEachStatementsTextAtItsPositions) {
  struct Case {
    std::u16string sql;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {u"commit; rollback", {u"commit;", u"rollback"}},
      {u"commit;rollback;", {u"commit;", u"rollback;"}},
      // One statement keeps its whole text, comments and blanks included.
      {u" /* c */ commit ; ", {u" /* c */ commit ; "}},
      {u";;", {u";", u";"}},
      // Characters outside the basic plane take two UTF-16 units.
      {u"/* \u00e9\U0001F600 */ commit; /*\U0001F600*/rollback", {u"commit;", u"rollback"}},
      {u"select 1; select 2", {u"select 1;", u"select 2"}},
      {u"", {}},
  };
  SqlParser parser;
  for (const Case& c : cases) EXPECT_EQ(Texts(parser, c.sql), c.texts);
}

// "select 1, 2, ..., n" with n items.
std::u16string LongSelect(int n) {
  std::u16string text = u"select 1";
  for (int i = 2; i <= n; ++i) {
    const std::string item = ", " + std::to_string(i);
    text.append(item.begin(), item.end());
  }
  return text;
}

TEST(SqlParserFacade, LongStatementsAreCutAtTheirPositions) {
  // Past the parser's look-ahead, and past the window's front being dropped
  // (over a thousand tokens read with nothing to rewind to).
  SqlParser parser;
  for (const int n : {40, 70, 700}) {
    SCOPED_TRACE(n);
    const std::u16string statement = LongSelect(n);
    EXPECT_EQ(Texts(parser, statement + u"; commit"),
              (std::vector<std::u16string>{statement + u";", u"commit"}));
    EXPECT_EQ(Texts(parser, u"commit; " + statement), (std::vector<std::u16string>{u"commit;", statement}));
  }
}

TEST(SqlParserFacade, ATokenTheScannerRefusedFailsWhereTheParserReachesIt) {
  struct Case {
    std::u16string sql;
    std::u16string message;
  };
  const std::u16string longSelect = LongSelect(70);
  const std::u16string column = [&] {
    const std::string c = std::to_string(longSelect.size() + 2);
    return std::u16string(c.begin(), c.end());
  }();
  const Case cases[] = {
      {u"\u0001 commit", u"line 1:1: unexpected byte 0x01"},
      {u"commit; \u0001", u"line 1:9: unexpected byte 0x01"},
      // Far past the tokens the parser looks ahead at.
      {longSelect + u" \u0001", u"line 1:" + column + u": unexpected byte 0x01"},
      {longSelect + u"; commit;\n 'open", u"line 2:2: unterminated"},
  };
  SqlParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sql.begin(), c.sql.end()));
    ExpectSyntaxError([&] { Texts(parser, c.sql); }, c.message);
  }
  // The parser is fine for the next text.
  EXPECT_EQ(Texts(parser, u"commit").size(), 1u);
}

TEST(SqlParserFacade, NumbersBeyond32BitsAreOutOfRange) {
  // A record id, limit or count that does not fit 32 bits is refused, not cut.
  SqlParser parser;
  try {
    Texts(parser, u"select a from t limit 4294967296");
    ADD_FAILURE() << "parsed";
  } catch (const xDataSQLError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  }
}

TEST(SqlParserFacade, SyntaxErrorsAreParserErrors) {
  SqlParser parser;
  auto parse = [&](std::u16string_view text) { Texts(parser, text); };
  ExpectSyntaxError([&] { parse(u"compact defragment"); }, u"Parser error");
  ExpectSyntaxError([&] { parse(u"delete t"); }, u"expecting \"from\"");
  // The message says where: line and column of the token that was refused.
  ExpectSyntaxError([&] { parse(u"compact;\n  delete t"); }, u"line 2:10: expecting \"from\"");
  ExpectSyntaxError([&] { parse(u"compact; 'abc"); }, u"unterminated");
  ExpectSyntaxError([&] { parse(u"from"); }, u"from");
  // A tree the walker does not take is a syntax error too: nothing runs.
  ExpectSyntaxError([&] { parse(u"commit; select (1, 2)"); }, u"NODE_ROW_VALUE_EXPR");
  // The parser is fine for the next text.
  EXPECT_EQ(Texts(parser, u"commit").size(), 1u);
}

TEST(SqlParserFacade, ASetOperationChainLongerThanTheWalkerTakesIsAParserError) {
  // Each set operation holds the chain before it: walked, a long chain
  // would run out of stack.
  auto chain = [](std::u16string_view op, int operators) {
    std::u16string text = u"values (1)";
    for (int i = 0; i < operators; ++i) text.append(u" ").append(op).append(u" values (1)");
    return text;
  };
  SqlParser parser;
  for (std::u16string_view op : {u"union", u"union all", u"except", u"intersect"}) {
    SCOPED_TRACE(::testing::PrintToString(std::u16string(op)));
    ExpectSyntaxError([&] { Texts(parser, chain(op, 10000)); }, u"nested too deeply");
    EXPECT_EQ(Texts(parser, chain(op, 100)).size(), 1u);
  }
}

TEST(SqlParserFacade, ParseSingleCommandGivesTheFirstNode) {
  SqlParser parser;
  EXPECT_FALSE(parser.ParseSingleCommand(nullptr, S(u"")));
  parser.put_DoAllCommands(false);
  smart_ptr<I_SqlNode> node = parser.ParseSingleCommand(nullptr, S(u"commit; rollback"));
  EXPECT_NE(dynamic_cast<Node_Commit*>(node.get()), nullptr);
  EXPECT_FALSE(parser.get_DoAllCommands());
}

}  // namespace
}  // namespace sql_parser_test
}  // namespace tqr::zsql
