// The walker rules of FROM, WHERE and the named tables, of TABLE t, and of
// INSERT's sources and RETURNING: what each written form becomes.
#include <antlr/ANTLRException.hpp>
#include <string>

#include "walker_fixture.h"
#include "zkernel/sql/changes/node_insert.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/node_query_table.h"
#include "zkernel/sql/queries/node_query_values.h"
#include "zkernel/sql/queries/node_select.h"
#include "zkernel/sql/tables/node_table_expr.h"

namespace tqr::zsql::test {
namespace table_and_insert_rules_test {
namespace {

class TableAndInsertRules : public WalkerFixture {
 protected:
  smart_ptr<I_SqlNode> First(std::string const& sql) {
    StatementArrayPtr nodes = Walk<StatementArrayPtr>(
        sql, &ZSQL_Parser::statements, [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.statements(t); });
    return nodes->get_Count() > 0 ? nodes->get_ItemAt(1) : nullptr;
  }
  Node_TableExpr* TableExprOf(std::string const& sql) {
    mKeep = First(sql);
    auto* select = dynamic_cast<Node_Select*>(mKeep.get());
    auto* query = select ? dynamic_cast<Node_QuerySelect*>(select->mQuery.get()) : nullptr;
    return query ? dynamic_cast<Node_TableExpr*>(query->mTableExpr.get()) : nullptr;
  }
  smart_ptr<I_SqlNode> mKeep;
};

TEST_F(TableAndInsertRules, FromItemsKeepQualifierNameAndAlias) {
  struct Case {
    char const* sql;
    char const* qualifier;
    char const* name;
    char const* alias;
    bool distinct;
    bool where;
  };
  Case const cases[] = {
      {"select a from t", "", "t", "", false, false},
      {"select a from t x", "", "t", "x", false, false},
      {"select a from t as x where a = 1", "", "t", "x", false, true},
      {"select a from db.t y", "db", "t", "y", false, false},
      {"select a from distinct t where a > 1 and b < 2", "", "t", "", true, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    Node_TableExpr* expression = TableExprOf(c.sql);
    ASSERT_NE(expression, nullptr);
    ASSERT_EQ(expression->mFrom->get_Count(), 1u);
    auto* item = dynamic_cast<Node_Table_NonJoin*>(expression->mFrom->get_ItemAt(1).get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Utf8(item->mQualifier), c.qualifier);
    EXPECT_EQ(Utf8(item->mName), c.name);
    EXPECT_EQ(Utf8(item->mAlias), c.alias);
    EXPECT_EQ(item->mSubquery, nullptr);
    EXPECT_EQ(expression->mFromDistinct, c.distinct);
    EXPECT_EQ(expression->mWhere != nullptr, c.where);
  }
}

TEST_F(TableAndInsertRules, ACommaListAndASubqueryAreItemsOfTheirOwn) {
  Node_TableExpr* list = TableExprOf("select 1 from a, b z");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->mFrom->get_Count(), 2u);
  EXPECT_EQ(Utf8(dynamic_cast<Node_Table_NonJoin&>(*list->mFrom->get_ItemAt(2)).mAlias), "z");
  Node_TableExpr* derived = TableExprOf("select 1 from (select 2) d");
  ASSERT_NE(derived, nullptr);
  auto& item = dynamic_cast<Node_Table_NonJoin&>(*derived->mFrom->get_ItemAt(1));
  EXPECT_NE(item.mSubquery, nullptr);
  EXPECT_EQ(Utf8(item.mName), "");
  EXPECT_EQ(Utf8(item.mAlias), "d");
}

TEST_F(TableAndInsertRules, TableNamesItsTable) {
  smart_ptr<I_SqlNode> node = First("table t order by a limit 1");
  auto* select = dynamic_cast<Node_Select*>(node.get());
  ASSERT_NE(select, nullptr);
  auto* table = dynamic_cast<Node_QueryTable*>(select->mQuery.get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Utf8(table->mTableName), "t");
  EXPECT_EQ(table->mLimitRows, 1);
  ASSERT_NE(table->mOrderBy, nullptr);
}

TEST_F(TableAndInsertRules, TheSourceClassFollowsTheColumnList) {
  struct Case {
    char const* sql;
    char const* source;  // "default", "columns" or "all"
    uint32_t columns;
    bool values;
  };
  Case const cases[] = {
      {"insert into t default values", "default", 0, false},
      {"insert into t values (1, 2), (3, 4)", "all", 0, true},
      {"insert into t (a, b) values (1, default)", "columns", 2, true},
      {"insert into t overriding system value values (1, 2)", "all", 0, true},
      {"insert into t (a) select x from s", "columns", 1, false},
      {"insert into t table s", "all", 0, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    smart_ptr<I_SqlNode> node = First(c.sql);
    auto* insert = dynamic_cast<Node_Insert*>(node.get());
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(Utf8(insert->mTargetName), "t");
    Node_Insert_Action* action = insert->mAction.get();
    if (std::string(c.source) == "default") {
      EXPECT_NE(dynamic_cast<Node_Insert_Default*>(action), nullptr);
      continue;
    }
    auto* rows = dynamic_cast<Node_Insert_Rows*>(action);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(dynamic_cast<Node_Insert_Columns_Source*>(action) != nullptr,
              std::string(c.source) == "columns");
    EXPECT_EQ(rows->mColumnNames ? rows->mColumnNames->get_Count() : 0u, c.columns);
    EXPECT_EQ(dynamic_cast<Node_QueryValues*>(rows->mQuery.get()) != nullptr, c.values);
  }
}

TEST_F(TableAndInsertRules, ReturningKeepsItsListAndTargets) {
  smart_ptr<I_SqlNode> node = First("insert into t values (1) returning a, b + 1 into @x, @y");
  auto* insert = dynamic_cast<Node_Insert*>(node.get());
  ASSERT_NE(insert, nullptr);
  ASSERT_NE(insert->mReturning, nullptr);
  EXPECT_EQ(insert->mReturning->get_Count(), 2u);
  ASSERT_NE(insert->mIntoNames, nullptr);
  EXPECT_EQ(insert->mIntoNames->get_Names().size(), 2u);
  smart_ptr<I_SqlNode> plain = First("insert into t values (1) returning *");
  auto* without = dynamic_cast<Node_Insert*>(plain.get());
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->mIntoNames, nullptr);
}

}  // namespace
}  // namespace table_and_insert_rules_test
}  // namespace tqr::zsql::test
