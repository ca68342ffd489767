// Whole texts walked into statement nodes: the dispatch on a statement's
// root, the statements built here (queries, the transaction statements, the
// empty statement) printed as their dumps, and every other statement refused
// by name when walked, never walked into nothing.
#include <antlr/ANTLRException.hpp>
#include <string>
#include <vector>

#include "walker_fixture.h"
#include "zkernel/sql/parser/golden/all_tables.h"
#include "zkernel/sql/queries/node_select.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr::zsql::test {
namespace statements_test {
namespace {

class Statements : public WalkerFixture {
 protected:
  StatementArrayPtr Nodes(std::string const& sql) {
    return Walk<StatementArrayPtr>(sql, &ZSQL_Parser::statements,
                                   [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.statements(t); });
  }

  // The dump of each node of the text, or what refused the text.
  std::string Outcome(std::string const& sql) {
    try {
      StatementArrayPtr nodes = Nodes(sql);
      std::string out;
      for (uint32_t i = 1; i <= nodes->get_Count(); ++i) out += Dump(nodes->get_ItemAt(i).get());
      return out;
    } catch (xFeatureError const& error) {
      return "refused " + Utf8(error.get_Param(1));
    } catch (xException const& error) {
      return "error " + std::to_string(error.get_ErrorCode());
    } catch (antlr::ANTLRException const& error) {
      return "shape error: " + error.toString();
    }
  }

  static std::string Dump(I_SqlNode* node) {
    if (!node) return "none\n";
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(text));
    PrintParsedNode(*stream, node);
    return Utf8(text);
  }
};

struct Case {
  char const* sql;
  char const* outcome;
};

TEST_F(Statements, TheStatementsBuiltHereDumpAsTheyWereWritten) {
  Case const cases[] = {
      {"commit", "Commit\n"},
      {"commit work; rollback", "Commit\nRollback\n"},
      {";", "Empty statement\n"},
      {"begin transaction t1", "Begin Transaction \n\tt1\n"},
      {"begin transaction", "Begin Transaction \n\t\n"},
      {"set transaction isolation level serializable",
       "Transaction\n\tIsolationLevel = 4\n\tAccessMode = 1\n"},
      {"set transaction read only", "Transaction\n\tIsolationLevel = 2\n\tAccessMode = 0\n"},
      {"set transaction read only, isolation level read uncommitted, read write",
       "Transaction\n\tIsolationLevel = 1\n\tAccessMode = 1\n"},
      // SET names = query is a statement of its own, not only inside a block.
      {"set a, b = select 1, 2",
       "AssignCursorNode\n\tVariableName_List\n\t\ta\n\t\tb\n\tSelect\n\t\tQuery\n\t\t\tQuerySelect\n"
       "\t\t\t\tmAll = 1\n\t\t\t\tSelectList\n\t\t\t\t\tSelectList_Elem_Expr\n\t\t\t\t\t\tENode_UInt( 1 )\n"
       "\t\t\t\t\tSelectList_Elem_Expr\n\t\t\t\t\t\tENode_UInt( 2 )\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Outcome(c.sql), c.outcome);
  }
}

TEST_F(Statements, QueriesDumpTheirTermsOrderAndLimit) {
  Case const cases[] = {
      {"select 1 as a, 2",
       "Select\n\tQuery\n\t\tQuerySelect\n\t\t\tmAll = 1\n\t\t\tSelectList\n\t\t\t\tSelectList_Elem_Expr\n"
       "\t\t\t\t\tENode_UInt( 1 )\n\t\t\t\t\tAlias = a\n\t\t\t\tSelectList_Elem_Expr\n"
       "\t\t\t\t\tENode_UInt( 2 )\n"},
      {"select distinct null n",
       "Select\n\tQuery\n\t\tQuerySelect\n\t\t\tSelectList\n\t\t\t\tSelectList_Elem_Expr\n"
       "\t\t\t\t\tENode_Null\n\t\t\t\t\tAlias = n\n"},
      {"values (1), (2) order by 1 desc limit 5 offset 2",
       "Select\n\tQuery\n\t\tQueryValues\n\t\t\tENode_UInt( 1 )\n\t\t\tENode_UInt( 2 )\n\t\tOrderBy_Elem\n"
       "\t\t\t1\n\t\t\tAsc or Desc = 0\n\t\t\tNulls First or Last = 1\n\t\tLimitRows = 5\n"
       "\t\tLimitOffset = 2\n"},
      {"select 1 limit 3, 4",
       "Select\n\tQuery\n\t\tQuerySelect\n\t\t\tmAll = 1\n\t\t\tSelectList\n\t\t\t\tSelectList_Elem_Expr\n"
       "\t\t\t\t\tENode_UInt( 1 )\n\t\tLimitRows = 4\n\t\tLimitOffset = 3\n"},
      {"values (1) union all values (2) limit 5",
       "Select\n\tQuery\n\t\tQueryUnion\n\t\t\tmAll = 1\n\t\t\tQuery\n\t\t\t\tQueryValues\n"
       "\t\t\t\t\tENode_UInt( 1 )\n\t\t\tQuery\n\t\t\t\tQueryValues\n\t\t\t\t\tENode_UInt( 2 )\n"
       "\t\tLimitRows = 5\n"},
      // LAST is all 32 bits; the extra columns by their words' token numbers.
      {"descendants of 1 to last level using l with roots with columns level lvl, is_leaf",
       "Select\n\tQuery\n\t\tRecursive query\n\t\t\tmDirection = 0\n\t\t\tENode_UInt( 1 )\n"
       "\t\t\tENode_UInt( 4294967295 )\n\t\t\tl\n\t\t\tmRoots = 1\n\t\t\tColumn = 540\n\t\t\tlvl\n"
       "\t\t\tColumn = 545\n"},
      {"ancestors of (a = 1) on level 2 using l",
       "Select\n\tQuery\n\t\tRecursive query\n\t\t\tmDirection = 1\n"
       "\t\t\tCmpOp_Desc {join_index = (Kind::NoTable) 0}\n\t\t\t\ta\n\t\t\t\tENode_UInt( 1 )\n"
       "\t\t\tENode_UInt( 2 )\n\t\t\tmOnLevel = 1\n\t\t\tl\n"},
      {"link l order by 2",
       "Select\n\tQuery\n\t\tQueryLink\n\t\t\tl\n\t\tOrderBy_Elem\n\t\t\t2\n"
       "\t\t\tAsc or Desc = 1\n\t\t\tNulls First or Last = 1\n"},
      // Without a bound there is no level expression.
      {"brothers of 3 using l",
       "Select\n\tQuery\n\t\tRecursive query\n\t\t\tmDirection = 2\n\t\t\tENode_UInt( 3 )\n"
       "\t\t\tNUL\n\t\t\tl\n"},
      // A call as a query term, with CALL or bare; a bare call's arguments
      // end where the next operand starts.
      {"call p(1) union p(2, null) union q()",
       "Select\n\tQuery\n\t\tQueryUnion\n\t\t\tQuery\n\t\t\t\tQueryUnion\n\t\t\t\t\tQuery\n"
       "\t\t\t\t\t\tCALL PROC\n\t\t\t\t\t\t\tCallProcedure\n\t\t\t\t\t\t\t\tp\n"
       "\t\t\t\t\t\t\t\t\tENode_UInt( 1 )\n\t\t\t\t\tQuery\n\t\t\t\t\t\tCALL PROC\n"
       "\t\t\t\t\t\t\tCallProcedure\n\t\t\t\t\t\t\t\tp\n\t\t\t\t\t\t\t\t\tENode_UInt( 2 )\n"
       "\t\t\t\t\t\t\t\t\tENode_Null\n\t\t\tQuery\n\t\t\t\tCALL PROC\n\t\t\t\t\tCallProcedure\n"
       "\t\t\t\t\t\tq\n"},
      {"select * from (call p()) x",
       "Select\n\tQuery\n\t\tQuerySelect\n\t\t\tmAll = 1\n\t\t\tSelectList\n\t\t\t\tSelectList_Elem_Star\n"
       "\t\t\tTableExpr\n\t\t\t\tFROM\n\t\t\t\t\tTable_NonJoin - Query\n\t\t\t\t\t\tQuery\n"
       "\t\t\t\t\t\t\tCALL PROC\n\t\t\t\t\t\t\t\tCallProcedure\n\t\t\t\t\t\t\t\t\tp\n"
       "\t\t\t\t\t\tx\n"},
      // INTERSECT binds tighter than EXCEPT.
      {"values (1) except values (2) intersect values (3)",
       "Select\n\tQuery\n\t\tQueryExcept\n\t\t\tQuery\n\t\t\t\tQueryValues\n\t\t\t\t\tENode_UInt( 1 )\n"
       "\t\t\tQuery\n\t\t\t\tQueryIntersect\n\t\t\t\t\tQuery\n\t\t\t\t\t\tQueryValues\n"
       "\t\t\t\t\t\t\tENode_UInt( 2 )\n\t\t\t\t\tQuery\n\t\t\t\t\t\tQueryValues\n"
       "\t\t\t\t\t\t\tENode_UInt( 3 )\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Outcome(c.sql), c.outcome);
  }
}

TEST_F(Statements, SortKeysKeepDirectionAndNulls) {
  StatementArrayPtr nodes = Nodes("select 1 as a order by a desc nulls first, 1, a asc nulls last");
  auto* select = dynamic_cast<Node_Select*>(nodes->get_ItemAt(1).get());
  ASSERT_NE(select, nullptr);
  OrderByList* order = select->mQuery->mOrderBy.get();
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->get_Count(), 3u);
  struct Expected {
    int32_t ascending;
    int32_t nullsLast;
    uint32_t position;
  } const expected[] = {{0, 0, 0}, {1, 1, 1}, {1, 1, 0}};
  for (uint32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    Node_Select_OrderBy_Elem* element = order->get_ItemAt(i).get();
    EXPECT_EQ(element->mAscending, expected[i - 1].ascending);
    EXPECT_EQ(element->mNullsLast, expected[i - 1].nullsLast);
    auto* key = dynamic_cast<ENode_Field_Desc*>(element->mKey.get());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->get_ColumnNumber(), expected[i - 1].position);
  }
}

TEST_F(Statements, OutputClausesAreReadIntoTheSelect) {
  struct Form {
    char const* sql;
    int32_t xml;
    bool json, elements, cdata, report;
    int32_t format;
  } const forms[] = {
      {"select 1 for json", Node_Select::kXmlNone, true, false, false, false, 0},
      {"select 1 for xml raw elements cdata", Node_Select::kXmlRaw, false, true, true, false, 0},
      {"select 1 for xml auto, element", Node_Select::kXmlAuto, false, true, false, false, 0},
      {"select 1 for report p.r", Node_Select::kXmlNone, false, false, false, true, Node_Select::kPdf},
      {"select 1 for report p.r as png pages 1 to n encode base64", Node_Select::kXmlNone, false, false,
       false, true, Node_Select::kPng},
  };
  for (Form const& f : forms) {
    SCOPED_TRACE(f.sql);
    StatementArrayPtr nodes = Nodes(f.sql);
    auto* select = dynamic_cast<Node_Select*>(nodes->get_ItemAt(1).get());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->mXmlMode, f.xml);
    EXPECT_EQ(select->mForJson, f.json);
    EXPECT_EQ(select->mXmlElements, f.elements);
    EXPECT_EQ(select->mXmlCData, f.cdata);
    EXPECT_EQ(select->mForReport, f.report);
    EXPECT_EQ(select->mReportFormat, f.format);
  }
  StatementArrayPtr nodes = Nodes("select 1 for report p.r as png pages 1 to n encode base64");
  auto* select = dynamic_cast<Node_Select*>(nodes->get_ItemAt(1).get());
  EXPECT_EQ(Utf8(select->mProjectName), "p");
  EXPECT_EQ(Utf8(select->mReportName), "r");
  EXPECT_EQ(Shape(select->mPagesFrom.get()), "1");
  EXPECT_EQ(Shape(select->mPagesTo.get()), "n");
  EXPECT_TRUE(select->mEncodeBase64);
}

TEST_F(Statements, StatementsWithoutNodesAreRefusedByName) {
  Case const cases[] = {
      {"create schema s", "refused CREATE SCHEMA"},
      {"alter schema s rename s2", "refused ALTER SCHEMA"},
      {"drop schema s cascade", "refused DROP SCHEMA"},
      {"create domain d as integer", "refused CREATE DOMAIN"},
      {"alter domain d drop default", "refused ALTER DOMAIN"},
      {"drop domain d", "refused DROP DOMAIN"},
      {"create user bob identified by 'x'", "refused CREATE USER"},
      {"compact", "refused COMPACT"},
      {"begin compact; end", "refused COMPACT"},
      // Everything before a refused statement is refused with it.
      {"commit; compact", "refused COMPACT"},
      // The query terms and clauses without nodes yet.
      {"select xmlagg(a) from t", "refused XMLAGG"},
      {"select 1 from f(1)", "refused Table functions"},
      {"show events", "refused SHOW EVENTS"},
      {"select 1 from t where unique (select 1)", "refused UNIQUE"},
      {"select sum(a) over (w order by b) from t", "refused Window definition over a named window"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Outcome(c.sql), c.outcome);
  }
}

TEST_F(Statements, MergeWalksItsWhenClausesInWrittenOrder) {
  Case const cases[] = {
      {"merge into t using s on t.a = s.a when matched then delete when not matched then insert (a) values "
       "(1) "
       "when not matched by source then update set a = 0",
       "Merge_Table\n\tTable_NonJoin - Table\n\t\tt\n\tTable_NonJoin - Table\n\t\ts\n"
       "\t=\n\tMerge_Action_Delete\n\t\tMatched\n"
       "\t=\n\tMerge_Action_Insert\n\t\tNot matched by target\n\t\tColumns_Query\n\t\t\ta\n\t\t\tQuery\n"
       "\t\t\t\tQueryValues\n\t\t\t\t\tENode_UInt( 1 )\n"
       "\t=\n\tMerge_Action_Update\n\t\tNot matched by source\n\t\t=\n\t\ta\n\t\tENode_UInt( 0 )\n"},
      // Aliases on both sides, a subquery source, DEFAULT VALUES.
      {"merge into t x using (select a from s) y on x.a = y.a when not matched by target then insert default "
       "values",
       "Merge_Table\n\tTable_NonJoin - Table\n\t\tt\n\t\tx\n\tTable_NonJoin - Query\n\t\tQuery\n"
       "\t\t\tQuerySelect\n\t\t\t\tmAll = 1\n\t\t\t\tSelectList\n\t\t\t\t\tSelectList_Elem_Expr\n"
       "\t\t\t\t\t\ta\n\t\t\t\tTableExpr\n\t\t\t\t\tFROM\n\t\t\t\t\t\tTable_NonJoin - Table\n"
       "\t\t\t\t\t\t\ts\n\t\ty\n\t=\n\tMerge_Action_Insert\n\t\tNot matched by target\n\t\tDefault\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Outcome(c.sql), c.outcome);
  }
}

TEST_F(Statements, ShowStatementsWalkIntoQueriesWithTheirNames) {
  Case const cases[] = {
      {"show columns from t", "Select\n\tQuery\n\t\tShow columns\n\t\t\tt\n"},
      {"show tables of d", "Select\n\tQuery\n\t\tShow tables\n\t\t\td\n"},
      {"show keyvalues from a from b", "Select\n\tQuery\n\t\tShow KeyValues\n\t\t\ta\n\t\t\tb\n"},
      {"show triggers", "Select\n\tQuery\n\t\tTriggers Show\n"},
      {"show zkeywords", "Select\n\tQuery\n\t\tShow keywords\n"},
      // Without a name: the statement's database.
      {"show keyvalues", "Select\n\tQuery\n\t\tShow KeyValues\n"},
      // Without OF: the global switches.
      {"show properties", "Select\n\tQuery\n\t\tShow_Property_Global\n"},
      {"show properties of table t", "Select\n\tQuery\n\t\tShow_Property_Table\n\t\t\tt\n"},
      {"show properties of constraint t.c", "Select\n\tQuery\n\t\tShow_Property_Constraint\n\t\t\tt.c\n"},
      {"show properties of connection 7", "Select\n\tQuery\n\t\tShow_Property_Connection\n\t\t\t7\n"},
      {"show properties of database", "Select\n\tQuery\n\t\tShow_Property_Database\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Outcome(c.sql), c.outcome);
  }
}

TEST_F(Statements, EveryGoldenStatementWalksOrIsRefusedByName) {
  mParserUdfAggregates = true;
  tqr::test::RecordedNodesScope recorded;
  int walked = 0;
  for (golden::GoldenTable const& table : golden::kGoldenTables) {
    for (golden::GoldenTree const& tree : table.trees) {
      if (std::string(tree.rule) != "statements") continue;
      ++walked;
      SCOPED_TRACE(std::string(table.name) + ": " + tree.sql);
      std::string const outcome = Outcome(tree.sql);
      // A refusal by the function catalogue or a node class is a refusal too.
      const bool refused = outcome.rfind("refused ", 0) == 0 || outcome == "error 591121";
      // The two trees the grammar builds that no statement takes: a row
      // value as a select-list element and SHOW INDEX STYLES.
      const bool untaken =
          std::string(tree.sql) == "select (1, 2)" || std::string(tree.sql) == "SHOW INDEX STYLES";
      EXPECT_TRUE(refused || untaken || outcome.find("shape error") == std::string::npos) << outcome;
      EXPECT_NE(outcome, "") << "a statement walked into nothing";
    }
  }
  EXPECT_GT(walked, 200);
}

}  // namespace
}  // namespace statements_test
}  // namespace tqr::zsql::test
