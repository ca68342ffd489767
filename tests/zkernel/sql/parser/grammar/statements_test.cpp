#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/TokenStreamIOException.hpp>

#include "zkernel/sql/parser/grammar/grammar_fixture.h"

namespace tqr::zsql {
namespace {

using Positions = std::vector<std::uint32_t>;

class Statements : public test::GrammarFixture {
 protected:
  std::string Statements_(const std::string& sql, bool allCommands = true) {
    return Parse(sql, &ZSQL_Parser::statements, allCommands);
  }
};

TEST_F(Statements, WrapsEachStatementAndRecordsItsPositions) {
  struct Case {
    std::string sql;
    std::string tree;
    Positions positions;
  };
  const Case cases[] = {
      {"compact", "NODE_SQL_STATEMENT(\"compact\"[compact])", {1, 8}},
      {"compact;", "NODE_SQL_STATEMENT(\"compact\"[compact])", {1, 9, 9}},
      {"compact; defragment;",
       "NODE_SQL_STATEMENT(\"compact\"[compact]) NODE_SQL_STATEMENT(\"defragment\"[defragment])",
       {1, 9, 10, 21, 21}},
      {";", "NODE_SQL_STATEMENT_EMPTY", {1, 2}},
      {";;", "NODE_SQL_STATEMENT_EMPTY NODE_SQL_STATEMENT_EMPTY", {1, 2, 2, 3}},
      {"", "", {}},
      {" /* only a comment */ ", "", {}},
      // Statements in a row without ';' leave the positions out of step.
      {"compact defragment",
       "NODE_SQL_STATEMENT(\"compact\"[compact]) NODE_SQL_STATEMENT(\"defragment\"[defragment])",
       {1, 9, 19}},
      {"/* \xc3\xa9\xf0\x9f\x98\x80 */ COMPACT ;", "NODE_SQL_STATEMENT(\"compact\"[COMPACT])", {11, 20, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Statements_(c.sql), c.tree) << c.sql;
    EXPECT_EQ(StatementPositions(), c.positions) << c.sql;
  }
}

TEST_F(Statements, OneCommandModeParsesOneTerminatedStatement) {
  EXPECT_EQ(Statements_("compact; defragment;", false), "NODE_SQL_STATEMENT(\"compact\"[compact])");
  EXPECT_EQ(StatementPositions(), (Positions{1, 9, 9}));
  EXPECT_TRUE(mParser->get_Stopped());
  EXPECT_EQ(Remaining(), "\"defragment\"");

  EXPECT_EQ(Statements_(";compact;", false), "NODE_SQL_STATEMENT_EMPTY");
  EXPECT_THROW(Statements_("compact", false), antlr::NoViableAltException);
  EXPECT_THROW(Statements_("", false), antlr::NoViableAltException);
}

TEST_F(Statements, RefusesTextsNoStatementRuleTakes) {
  struct Case {
    std::string sql;
    std::string message;
  };
  const Case cases[] = {
      {"x", "unexpected end of file"},
      {"x = ", "unexpected end of file"},
      {"select", "unexpected end of file"},
      {"drop table", "unexpected end of file"},
      {"from t", "expecting EOF, found 'from'"},
      {"compact; 'abc", "line 1:10: unterminated literal or comment"},
      {"compact \"WHERE", "line 1:9: unterminated literal or comment"},
      {"compact /* x", "line 1:9: unterminated literal or comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      Statements_(c.sql);
      ADD_FAILURE() << "parsed";
    } catch (const antlr::ANTLRException& e) {
      EXPECT_NE(e.toString().find(c.message), std::string::npos) << e.toString();
    }
  }
}

TEST_F(Statements, StatementsNeedNoSemicolonBetweenThem) {
  EXPECT_EQ(Statements_("compact compact"),
            "NODE_SQL_STATEMENT(\"compact\"[compact]) NODE_SQL_STATEMENT(\"compact\"[compact])");
  EXPECT_EQ(Statements_("x = 1 y = 2"),
            "NODE_SQL_STATEMENT(NODE_ASSIGN_SIMPLE_LIST(NODE_COLUMN_REFERENCE(identifier[x]) "
            "NODE_EXPR(NODE_CONST_UINT[1]))) "
            "NODE_SQL_STATEMENT(NODE_ASSIGN_SIMPLE_LIST(NODE_COLUMN_REFERENCE(identifier[y]) "
            "NODE_EXPR(NODE_CONST_UINT[2])))");
}

}  // namespace
}  // namespace tqr::zsql
