// The walker's join rule: a chain of JOINs becomes one join node with its
// operands in written order and one join clause per JOIN, each with its own
// kind and form (ON a condition, ON a link, USING, NATURAL or none).
#include <antlr/ANTLRException.hpp>
#include <string>
#include <vector>

#include "tests/zkernel/sql/walker/walker_fixture.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/node_query_tref.h"
#include "zkernel/sql/queries/node_select.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zkernel/sql/tables/node_table_join.h"

namespace tqr::zsql::test {
namespace {

class JoinRules : public WalkerFixture {
 protected:
  Node_Table_Join* JoinOf(std::string const& sql) {
    StatementArrayPtr nodes = Walk<StatementArrayPtr>(
        sql, &ZSQL_Parser::statements, [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.statements(t); });
    mKeep = nodes->get_Count() > 0 ? nodes->get_ItemAt(1) : nullptr;
    auto* select = dynamic_cast<Node_Select*>(mKeep.get());
    auto* query = select ? dynamic_cast<Node_QuerySelect*>(select->mQuery.get()) : nullptr;
    auto* expression = query ? dynamic_cast<Node_TableExpr*>(query->mTableExpr.get()) : nullptr;
    if (!expression || expression->mFrom->get_Count() != 1) return nullptr;
    return dynamic_cast<Node_Table_Join*>(expression->mFrom->get_ItemAt(1).get());
  }
  smart_ptr<I_SqlNode> mKeep;
};

TEST_F(JoinRules, AChainIsOneNodeWithAClausePerJoin) {
  using Form = Node_JoinSpec::EForm;
  Node_Table_Join* join = JoinOf(
      "select 1 from a left outer join b on a.x = b.y join c using (k, m) natural full join d cross join e "
      "right join f on lnk to ParentDirection join g");
  ASSERT_NE(join, nullptr);
  std::vector<std::string> names;
  for (auto const& operand : join->get_Operands()) names.push_back(Utf8(operand->mName));
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
  struct Clause {
    EJoinType type;
    Form form;
  };
  Clause const expected[] = {{kJoin_LeftOuter, Form::kOnCondition}, {kJoin_Inner, Form::kUsing},
                             {kJoin_FullOuter, Form::kNatural},     {kJoin_Cross, Form::kOnLink},
                             {kJoin_RightOuter, Form::kOnLink},     {kJoin_Inner, Form::kOnLink}};
  ASSERT_EQ(join->get_Specs().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    Node_JoinSpec const& spec = *join->get_Specs()[i];
    EXPECT_EQ(spec.mType, expected[i].type);
    EXPECT_EQ(spec.get_Form(), expected[i].form);
  }
  EXPECT_NE(join->get_Specs()[0]->mCondition, nullptr);
  std::vector<std::string> columns;
  for (String const& column : join->get_Specs()[1]->get_Columns()) columns.push_back(Utf8(column));
  EXPECT_EQ(columns, (std::vector<std::string>{"k", "m"}));
  EXPECT_EQ(Utf8(join->get_Specs()[4]->get_LinkName()), "lnk");
  EXPECT_EQ(join->get_Specs()[4]->get_LinkDirection(), 1);
  EXPECT_EQ(Utf8(join->get_Specs()[5]->get_LinkName()), "");
  EXPECT_EQ(join->get_Specs()[5]->get_LinkDirection(), 0);
}

TEST_F(JoinRules, ALinkDirectionIsKept) {
  Node_Table_Join* join = JoinOf("select 1 from t x join t y on up to ChildDirection");
  ASSERT_NE(join, nullptr);
  ASSERT_EQ(join->get_Specs().size(), 1u);
  EXPECT_EQ(join->get_Specs()[0]->get_LinkDirection(), -1);
}

// Each operand after the first needs one join clause: fewer clauses are
// too few join conditions, more a semantic error, also in parentheses.
TEST_F(JoinRules, AChainWhoseClausesDoNotFitItsOperandsIsRefused) {
  auto table = [](char16_t const* name) {
    return smart_ptr<Node_Table_NonJoin>(new Node_Table_NonJoin(String(), String(name), String()));
  };
  auto clause = [] { return smart_ptr<Node_JoinSpec>(Node_JoinSpec::MakeNatural(kJoin_Inner)); };
  auto inParentheses = [](smart_ptr<Node_Table_Join> join) {
    smart_ptr<Node_QueryExpr> query(new Node_QueryTRef(smart_ptr<Node_TableRef>(join.get())));
    return smart_ptr<Node_Table_NonJoin>(new Node_Table_NonJoin(String(), query));
  };
  struct Case {
    char const* name;
    smart_ptr<Node_Table_Join> join;
    uint32_t code;
  };
  smart_ptr<Node_Table_Join> tooFewInside(new Node_Table_Join({table(u"b"), table(u"c")}, {}, false));
  Case const cases[] = {
      {"two operands, two clauses",
       new Node_Table_Join({table(u"a"), table(u"b")}, {clause(), clause()}, false), ERR_SQL_SEMANTIC_ERROR},
      {"three operands, one clause",
       new Node_Table_Join({table(u"a"), table(u"b"), table(u"c")}, {clause()}, false),
       ERR_TOO_FEW_JOIN_CONDITIONS},
      {"too few in parentheses",
       new Node_Table_Join({table(u"a"), inParentheses(tooFewInside)}, {clause()}, false),
       ERR_TOO_FEW_JOIN_CONDITIONS},
      {"no operand", new Node_Table_Join({}, {}, false), ERR_FEATURE_NOT_SUPPORTED},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    SqlEnvironment environment(nullptr, String(), nullptr, nullptr);
    try {
      c.join->PreprocessSql(environment);
      ADD_FAILURE() << "no error";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
    }
  }
}

}  // namespace
}  // namespace tqr::zsql::test
