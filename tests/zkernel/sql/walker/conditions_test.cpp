// Conditions walked through the formula compiler: the OR, AND, NOT and IS
// levels collapse where they have one member, a value stands as a condition
// through its wrapper, and texts that do not compile fail with the parser's
// error, or yield no tree through ParseFormulaExpression.
#include <vector>

#include "support/error_of.h"
#include "walker_fixture.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/walker/formula_parser.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql::test {
namespace conditions_test {
namespace {

using tqr::test::ErrorOf;

class Conditions : public WalkerFixture {
 protected:
  static std::string ShapeOf(char16_t const* text) {
    return Shape(CompileConditionText(nullptr, String(text)).get());
  }

  tqr::test::RecordedNodesScope mNodes;
};

TEST_F(Conditions, LevelsWithOneMemberCollapse) {
  struct Case {
    char16_t const* text;
    char const* shape;
  };
  Case const cases[] = {
      {u"active", "ENode_Pred_Expr(active)"},
      {u"a AND b", "ENode_Pred_And(ENode_Pred_Expr(a), ENode_Pred_Expr(b))"},
      {u"a OR b AND c",
       "ENode_Pred_Or(ENode_Pred_Expr(a), ENode_Pred_And(ENode_Pred_Expr(b), ENode_Pred_Expr(c)))"},
      {u"(a OR b) AND c",
       "ENode_Pred_And(ENode_Pred_Or(ENode_Pred_Expr(a), ENode_Pred_Expr(b)), ENode_Pred_Expr(c))"},
      {u"a AND b AND c", "ENode_Pred_And(ENode_Pred_Expr(a), ENode_Pred_Expr(b), ENode_Pred_Expr(c))"},
      {u"NOT a", "ENode_Pred_Not(ENode_Pred_Expr(a))"},
      {u"NOT (a OR b)", "ENode_Pred_Not(ENode_Pred_Or(ENode_Pred_Expr(a), ENode_Pred_Expr(b)))"},
      {u"((a))", "ENode_Pred_Expr(a)"},
      {u"a + 1", "ENode_Pred_Expr(ENode_Func_Plus(a, 1))"},
      {u"TRUE", "ENode_Pred_Expr(1)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.text)));
    EXPECT_EQ(ShapeOf(c.text), c.shape);
  }
}

TEST_F(Conditions, IsTestsCompareWithTruthValues) {
  struct Case {
    char16_t const* text;
    char const* shape;
  };
  Case const cases[] = {
      {u"a IS TRUE", "ENode_Pred_Test(ENode_Pred_Expr(a), truth 1)"},
      {u"a IS FALSE", "ENode_Pred_Test(ENode_Pred_Expr(a), truth 0)"},
      {u"a IS UNKNOWN", "ENode_Pred_Test(ENode_Pred_Expr(a), truth 2)"},
      {u"a IS NOT UNKNOWN", "ENode_Pred_Test(ENode_Pred_Expr(a), ENode_Pred_Not(truth 2))"},
      {u"NOT a IS NOT TRUE", "ENode_Pred_Not(ENode_Pred_Test(ENode_Pred_Expr(a), ENode_Pred_Not(truth 1)))"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.text)));
    EXPECT_EQ(ShapeOf(c.text), c.shape);
  }
}

TEST_F(Conditions, WalkerAndSyntaxErrorsAreTheParsersError) {
  char16_t const* const texts[] = {
      u"a +",          // the grammar stops
      u"a b",          // a condition followed by more text
      u"'open",        // the scanner refuses
      u"float '1.5'",  // no literal of the walker
      u"",             // nothing
  };
  for (char16_t const* text : texts) {
    SCOPED_TRACE(Utf8(String(text)));
    EXPECT_EQ(ErrorOf([&] { CompileConditionText(nullptr, String(text)); }), uint32_t{ERR_SQL_PARSER_ERROR});
    EXPECT_THROW(CompileConditionText(nullptr, String(text)), xSQLParserError);
    EXPECT_EQ(ParseFormulaExpression(nullptr, String(text)), nullptr);
  }
}

TEST_F(Conditions, FormulasRefuseSubqueries) {
  // A formula has no statement to run a subquery in.
  char16_t const* const texts[] = {u"a > ALL (SELECT 1)", u"EXISTS (SELECT 1)", u"a IN (SELECT 1)",
                                   u"(SELECT 1) = a"};
  for (char16_t const* text : texts) {
    SCOPED_TRACE(Utf8(String(text)));
    EXPECT_EQ(ErrorOf([&] { CompileConditionText(nullptr, String(text)); }),
              uint32_t{ERR_FEATURE_NOT_SUPPORTED});
    EXPECT_EQ(ParseFormulaExpression(nullptr, String(text)), nullptr);
  }
}

TEST_F(Conditions, ATableFormulaIsItsValueUnwrapped) {
  struct Case {
    char16_t const* text;
    char const* shape;
  };
  Case const cases[] = {
      {u"a + 1", "ENode_Func_Plus(a, 1)"},
      {u"((a))", "a"},
      {u"(a OR b)", "ENode_Pred_Or(ENode_Pred_Expr(a), ENode_Pred_Expr(b))"},
      {u"NOT a", "ENode_Pred_Not(ENode_Pred_Expr(a))"},
      {u"a IS TRUE", "ENode_Pred_Test(ENode_Pred_Expr(a), truth 1)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.text)));
    EXPECT_EQ(Shape(ParseTableExpressionText(nullptr, String(c.text)).get()), c.shape);
  }
  EXPECT_EQ(ErrorOf([] { ParseTableExpressionText(nullptr, String(u"a +")); }),
            uint32_t{ERR_SQL_PARSER_ERROR});
  EXPECT_EQ(ErrorOf([] { ParseTableExpressionText(nullptr, String(u"EXISTS (SELECT 1)")); }),
            uint32_t{ERR_FEATURE_NOT_SUPPORTED});
}

TEST(TableFormulaValues, ALoneValueNeedsNoConditionNode) {
  // No predicate classes: a lone value still compiles, a condition cannot.
  ENodeMaker const wrapper = SetENodeMaker("ENode_Pred_Expr", nullptr);
  EXPECT_EQ(Shape(ParseTableExpressionText(nullptr, String(u"price")).get()), "price");
  EXPECT_EQ(Shape(ParseTableExpressionText(nullptr, String(u"7")).get()), "7");
  EXPECT_EQ(ParseFormulaExpression(nullptr, String(u"price")), nullptr)
      << "as a condition it needs its wrapper";
  SetENodeMaker("ENode_Pred_Expr", wrapper);
}

class RowsAndArrays : public WalkerFixture {
 protected:
  tqr::test::RecordedNodesScope mNodes;
};

TEST_F(RowsAndArrays, RowListsKeepEveryElementInOrder) {
  ArrayOfENodeRows rows;
  Walk<int>("(1, default), (null, 'x', array[])", &ZSQL_Parser::contextually_typed_row_value_list,
            [&rows](ZSQL_TreeParser& w, antlr::RefAST t) {
              w.row_value_expression_list(t, rows);
              return 0;
            });
  ASSERT_EQ(rows.get_Count(), 2u);
  std::vector<std::string> shapes;
  for (uint32_t r = 1; r <= rows.get_Count(); ++r)
    for (uint32_t e = 1; e <= rows.get_ItemAt(r)->get_Count(); ++e)
      shapes.push_back(Shape(rows.get_ItemAt(r)->get_ItemAt(e).get()));
  EXPECT_EQ(shapes, (std::vector<std::string>{"1", "DEFAULT", "NULL", "'x'", ""}));
  // ARRAY[] is an array of no elements, whose column gives it its type.
  auto* empty = dynamic_cast<ENode_Array*>(rows.get_ItemAt(2)->get_ItemAt(3).get());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->get_Elements()->get_Count(), 0u);
}

TEST_F(RowsAndArrays, AnElementTheRulesDoNotTakeIsRefusedNotDropped) {
  ArrayOfENodeRows rows;
  auto walk = [&rows](ZSQL_TreeParser& w, antlr::RefAST t) {
    w.row_value_expression_list(t, rows);
    return 0;
  };
  // An empty multiset is not a row element.
  EXPECT_THROW(Walk<int>("(1, multiset[])", &ZSQL_Parser::contextually_typed_row_value_list, walk),
               antlr::RecognitionException);
  // A subquery is a row element of its own, and so is a condition.
  Walk<int>("((select 1), 2)", &ZSQL_Parser::contextually_typed_row_value_list, walk);
  ASSERT_EQ(rows.get_Count(), 1u);
  ASSERT_EQ(rows.get_ItemAt(1)->get_Count(), 2u);
  EXPECT_NE(dynamic_cast<ENode_QExpr*>(rows.get_ItemAt(1)->get_ItemAt(1).get()), nullptr);
  Walk<int>("(1, a OR b)", &ZSQL_Parser::contextually_typed_row_value_list, walk);
  ASSERT_EQ(rows.get_Count(), 2u);
  ASSERT_EQ(rows.get_ItemAt(2)->get_Count(), 2u);
  EXPECT_EQ(Shape(rows.get_ItemAt(2)->get_ItemAt(2).get()),
            "ENode_Pred_Or(ENode_Pred_Expr(a), ENode_Pred_Expr(b))");
}

TEST_F(RowsAndArrays, NamesOrTruthValues) {
  auto walk = [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.name_or_truth_value(t); };
  EXPECT_EQ(Shape(Walk<ENodePtr>("yes", &ZSQL_Parser::simple_name, walk).get()), "yes");
  EXPECT_EQ(Shape(Walk<ENodePtr>("false", &ZSQL_Parser::truth_value, walk).get()), "truth 0");
}

TEST_F(Conditions, AnOperatorChainDeeperThanTheWalkerTakesIsRefused) {
  // The grammar builds a chain as deep as it is long; the walk would run out
  // of stack long before the chain ends.
  auto chain = [](int operators) {
    std::u16string text = u"1";
    for (int i = 0; i < operators; ++i) text += u"+1";
    return String(text.data(), static_cast<int>(text.size()));
  };
  EXPECT_EQ(ErrorOf([&] { CompileConditionText(nullptr, chain(200000)); }), uint32_t{ERR_SQL_PARSER_ERROR});
  String const followed = chain(200000) + String(u" b");
  EXPECT_EQ(ErrorOf([&] { CompileConditionText(nullptr, followed); }), uint32_t{ERR_SQL_PARSER_ERROR});
  EXPECT_EQ(ErrorOf([&] { CompileConditionText(nullptr, chain(ZSQL_TreeParser::kMaxDepth)); }),
            uint32_t{ERR_SQL_PARSER_ERROR});
  EXPECT_TRUE(CompileConditionText(nullptr, chain(ZSQL_TreeParser::kMaxDepth - 2)));
}

}  // namespace
}  // namespace conditions_test
}  // namespace tqr::zsql::test
