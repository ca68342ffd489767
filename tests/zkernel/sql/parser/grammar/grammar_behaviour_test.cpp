// What the grammar does besides building trees: source texts and ranges it
// copies, numbers it checks, parameters it counts, nesting it bounds, and the
// retyping of names that call user-defined aggregates.
#include <antlr/ANTLRException.hpp>
#include <string>
#include <vector>

#include "zkernel/sql/parser/grammar/grammar_fixture.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace {

class GrammarBehaviour : public test::GrammarFixture {
 protected:
  std::string Statements(const std::string& sql) { return Parse(sql, &ZSQL_Parser::statements); }

  // The texts of every node of a type, in tree order.
  static void Collect(const antlr::RefAST& node, int type, std::vector<std::string>& out) {
    for (antlr::RefAST n = node; n; n = n->getNextSibling()) {
      if (n->getType() == type) out.push_back(n->getText());
      Collect(n->getFirstChild(), type, out);
    }
  }
  std::vector<std::string> TextsOf(const std::string& sql, int type) {
    Statements(sql);
    std::vector<std::string> out;
    Collect(mParser->getAST(), type, out);
    return out;
  }

  // The message of the error a text raises, or "" when it parses.
  std::string ErrorOf(const std::string& sql) {
    try {
      Statements(sql);
    } catch (const antlr::ANTLRException& e) {
      return e.toString();
    } catch (const xException& e) {
      return "error " + std::to_string(e.get_ErrorCode());
    }
    return "";
  }
};

using Texts = std::vector<std::string>;

TEST_F(GrammarBehaviour, UdfAggregateRetypeOutlivesARewind) {
  const std::string sql = "select a from t where myagg(x) > 1 and b in (select myagg(y) from u)";
  EXPECT_EQ(TextsOf(sql, ZSQLTokenTypes::IDENT_UDF_AGGR), (Texts{"myagg", "myagg"}));

  // The same token list read again by a parser that knows no aggregate: the
  // names keep the type they were given.
  mStream->put_ReadIndex(0);
  mParser->put_UdfAggregateTest(nullptr);
  mParser->ResetForParse();
  mParser->statements();
  Texts again;
  Collect(mParser->getAST(), ZSQLTokenTypes::IDENT_UDF_AGGR, again);
  EXPECT_EQ(again, (Texts{"myagg", "myagg"}));

  // Another name is a plain function call, and so is an aggregate's name
  // that is not followed by '('.
  EXPECT_EQ(TextsOf("select notagg(x), myagg from t", ZSQLTokenTypes::IDENT_UDF_AGGR), Texts{});
  EXPECT_EQ(TextsOf("select notagg(x) from t", ZSQLTokenTypes::NODE_FUNC), (Texts{"NODE_FUNC"}));
}

TEST_F(GrammarBehaviour, UnnumberedParametersCountPerStatement) {
  EXPECT_EQ(TextsOf("select ?, :7, ?; select ?", ZSQLTokenTypes::NODE_BINDING), (Texts{"1", "7", "2", "1"}));
  // Parameters read again after a trial parse are counted once.
  EXPECT_EQ(TextsOf("select a from t where (?, ?) = (1, ?) and ? in (select ? from u)",
                    ZSQLTokenTypes::NODE_BINDING),
            (Texts{"1", "2", "3", "4", "5"}));
}

TEST_F(GrammarBehaviour, AggregateRangesSpanTheCallInCharacters) {
  // From the end of the token before the call to the start of its ')',
  // counting the two-byte character as one.
  EXPECT_EQ(TextsOf("select /*\xc3\xa9*/ count(*), sum(x) from t", ZSQLTokenTypes::NODE_EXPR_RANGE),
            (Texts{"7:21", "23:29"}));
  // A trial parse before the call does not move the start.
  EXPECT_EQ(TextsOf("select a from t where stddev_pop(b) > 1", ZSQLTokenTypes::NODE_EXPR_RANGE),
            (Texts{"22:35"}));
}

TEST_F(GrammarBehaviour, EventBodyTextStartsAtItsFirstToken) {
  struct Case {
    std::string sql, body;
  };
  const Case cases[] = {
      {"create event e on schedule every 1 day do(select 1)", "(select 1)"},
      {"create event e on schedule every 1 day do   begin compact; end", "begin compact; end"},
      {"create event e on schedule every 1 day do\ncompact;", "compact"},
      {"create event e on schedule every 1 day do /* \xc3\xa9 */ select '\xc3\xa9'", "select '\xc3\xa9'"},
      {"alter event e do insert into lg values (1)", "insert into lg values (1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(TextsOf(c.sql, ZSQLTokenTypes::NODE_EXPR_RANGE), Texts{c.body});
  }
}

TEST_F(GrammarBehaviour, CheckTextIsTheSourceBetweenItsParentheses) {
  EXPECT_EQ(TextsOf("create table t (a int check ( a /* positive */ > 0 ))", ZSQLTokenTypes::NODE_CHECK_TEXT),
            (Texts{" a /* positive */ > 0 "}));
  EXPECT_EQ(TextsOf("create domain d as long check (value <> '\xc3\xa9')", ZSQLTokenTypes::NODE_CHECK_TEXT),
            (Texts{"value <> '\xc3\xa9'"}));
}

TEST_F(GrammarBehaviour, RecordIdsLimitsAndCountsMustFit32Bits) {
  struct Case {
    std::string sql;
    bool fits;
  };
  const Case cases[] = {
      {"keyvalue kv insert ('k': 1) for record 4294967295", true},
      {"keyvalue kv insert ('k': 1) for record 4294967297", false},
      {"keyvalue kv insert ('k': 1) for record 00000000004294967295", true},
      {"keyvalue kv insert ('k': 1) for (1, 99999999999999999999)", false},
      {"link records (4294967296) of a with record (1) of b", false},
      {"select a from t limit 4294967295", true},
      {"select a from t limit 4294967296", false},
      {"select a from t limit 1, 4294967296", false},
      {"select a from t limit 1 offset 18446744073709551617", false},
      {"descendants of 4294967296 using l", false},
      {"descendants of 1 on level 4294967296 using l", false},
      {"show log 4294967296", false},
      {"select sum(a) over (rows 4294967296 preceding) from t", false},
      {"select group_concat(a max_length 4294967296) from t", false},
      {"begin fetch absolute 4294967296 from c into x; end", false},
      {"keyvalue kv get ('a') limit 4294967296", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string error = ErrorOf(c.sql);
    if (c.fits)
      EXPECT_EQ(error, "");
    else
      EXPECT_EQ(error, "error " + std::to_string(ERR_NUMERIC_VALUE_OUT_OF_RANGE));
  }
}

TEST_F(GrammarBehaviour, NestingIsBounded) {
  auto nested = [](const std::string& open, const std::string& inner, const std::string& close, unsigned n) {
    std::string s;
    for (unsigned i = 0; i < n; ++i) s += open;
    s += inner;
    for (unsigned i = 0; i < n; ++i) s += close;
    return s;
  };
  EXPECT_EQ(ErrorOf("select " + nested("(", "1", ")", 60)), "");
  EXPECT_EQ(ErrorOf("select a from t where " + nested("(", "a = 1", ")", 40)), "");
  const std::string deep[] = {
      "select " + nested("(", "1", ")", 1000),
      "select a from t where " + nested("(", "a = 1", ")", 1000),
      "select " + nested("array[", "1", "]", 1000),
      nested("begin ", "", "end ", 1000),
      "select " + nested("f(", "1", ")", 1000),
      "select a from t where a in " + nested("(select b from u where b in ", "(1)", ")", 300),
      "create table t (a " + nested("row(b ", "int", ")", 1000) + ")",
  };
  for (const std::string& sql : deep) {
    SCOPED_TRACE(sql.substr(0, 40));
    EXPECT_NE(ErrorOf(sql).find("nesting too deep"), std::string::npos);
  }
}

TEST_F(GrammarBehaviour, OneCommandModeStopsAfterAStatementOfAnyKind) {
  EXPECT_EQ(Parse("insert into t values (1); select 1;", &ZSQL_Parser::statements, false),
            "NODE_SQL_STATEMENT(IMG_INSERT_INTO[insert](identifier[t] \"values\"[values]("
            "NODE_ROW_VALUE_EXPR_LIST(NODE_ROW_VALUE_EXPR(NODE_EXPR(NODE_CONST_UINT[1]))))))");
  EXPECT_EQ(StatementPositions(), (std::vector<std::uint32_t>{1, 26, 26}));
  EXPECT_EQ(Remaining(), "\"select\"");
  EXPECT_EQ(Parse("begin select 1; end; compact;", &ZSQL_Parser::statements, false),
            "NODE_SQL_STATEMENT(\"begin\"[begin](NODE_QUERY_EXPRESSION(\"select\"[select](NODE_SELECT_LIST("
            "NODE_SELECT_ELEM_LIST(NODE_EXPR(NODE_CONST_UINT[1])))))))");
  EXPECT_EQ(StatementPositions(), (std::vector<std::uint32_t>{1, 21, 21}));
}

}  // namespace
}  // namespace tqr::zsql
