// Predicates of a search condition walked into their nodes: comparisons and
// their operator codes, single values against rows, IS NULL, BETWEEN, IN,
// LIKE, ILIKE, REGEX and full-text MATCH with their NOT flags; the forms over
// a subquery; the forms refused until the kernel has a node for them; and the
// operand rules of recursive link queries.
#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>
#include <antlr/RecognitionException.hpp>

#include "ZSQL_TreeParserTokenTypes.hpp"
#include "recorded_shapes.h"
#include "support/error_of.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/predicates/subquery/subquery_predicates.h"
#include "zkernel/sql/walker/formula_parser.h"
#include "zkernel/sql/walker/sql_node_builders.h"

namespace tqr::zsql::test {
namespace predicates_test {
namespace {

using T = ZSQL_TreeParserTokenTypes;

struct Case {
  char const* sql;
  char const* shape;
};

class Predicates : public RecordedConditions {
 protected:
  // A tree node made by hand; the factory learns the node types from a parse.
  antlr::RefAST Node(int type, char const* text) {
    if (!mParser) Tree("1", &ZSQL_Parser::expr);
    return mFactory.create(type, text);
  }
  void ExpectShapes(std::initializer_list<Case> cases) {
    for (Case const& c : cases) {
      SCOPED_TRACE(c.sql);
      EXPECT_EQ(ConditionShape(c.sql), c.shape);
    }
  }
  void ExpectRefused(std::initializer_list<char const*> texts) {
    for (char const* sql : texts) {
      SCOPED_TRACE(sql);
      try {
        EXPECT_EQ(tqr::test::ErrorOf([&] { Condition(sql); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
      } catch (antlr::ANTLRException const& error) {
        ADD_FAILURE() << "a shape error instead of a refusal: " << error.toString();
      }
    }
  }
};

TEST_F(Predicates, ComparisonOperatorsHaveTheirCodes) {
  ExpectShapes({
      {"a < b", "MakeCmpPredicate#1(a, b)"},
      {"a <= b", "MakeCmpPredicate#2(a, b)"},
      {"a <> b", "MakeCmpPredicate#3(a, b)"},
      {"a != b", "MakeCmpPredicate#3(a, b)"},
      {"a >= b", "MakeCmpPredicate#4(a, b)"},
      {"a > b", "MakeCmpPredicate#5(a, b)"},
      {"a = 1", "MakeCmpPredicate#6(a, 1)"},
      {"a *= b", "MakeCmpPredicate#7(a, b)"},
      {"a =* b", "MakeCmpPredicate#8(a, b)"},
      {"a *=* b", "MakeCmpPredicate#9(a, b)"},
      {"a + 1 = null", "MakeCmpPredicate#6(ENode_Func_Plus(a, 1), NULL)"},
  });
}

// A comparison of two bare operands is walked without the condition levels
// around it; the nodes are those the levels would hand up, alone or within
// NOT, AND, OR and parentheses.
TEST_F(Predicates, LoneComparisonsWalkAsEveryConditionLevelWould) {
  ExpectShapes({
      {"1 <= \"b c\"", "MakeCmpPredicate#2(1, b c)"},
      {"7 <> 8", "MakeCmpPredicate#3(7, 8)"},
      {"a != b", "MakeCmpPredicate#3(a, b)"},
      {"a = 1 AND b > 2", "ENode_Pred_And(MakeCmpPredicate#6(a, 1), MakeCmpPredicate#5(b, 2))"},
      {"a = 1 OR b >= c", "ENode_Pred_Or(MakeCmpPredicate#6(a, 1), MakeCmpPredicate#4(b, c))"},
      {"NOT a < 1", "ENode_Pred_Not(MakeCmpPredicate#1(a, 1))"},
      {"(a = 1)", "MakeCmpPredicate#6(a, 1)"},
      {"a = 'x'", "MakeCmpPredicate#6(a, 'x')"},
      {"'x' < 2.5", "MakeCmpPredicate#1('x', 2.5)"},
      {"a = 'x' 'y'", "MakeCmpPredicate#6(a, 'xy')"},
      {"a = 'x' AND 2.5 >= b", "ENode_Pred_And(MakeCmpPredicate#6(a, 'x'), MakeCmpPredicate#4(2.5, b))"},
  });
}

TEST_F(Predicates, RowsCompareThroughTheRowClass) {
  ExpectShapes({
      {"(a, b) = (1, 2)", "ENode_Pred_Row_Cmp#6([a, b], [1, 2])"},
      {"(a, b) < (1, 2)", "ENode_Pred_Row_Cmp#1([a, b], [1, 2])"},
      // Unequal lengths are the row predicate's to refuse when prepared.
      {"(a, b) = row(1)", "ENode_Pred_Row_Cmp#6([a, b], [1])"},
  });
  ENodePtr const built = Condition("(a, b) <> (1, 2)");
  auto* node = tqr::test::Recorded(built.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->mDescription.mName, "Row_Cmp");
  EXPECT_EQ(node->mDescription.mMinArgs, 3);
  EXPECT_EQ(node->mDescription.mMaxArgs, 3);
  EXPECT_EQ(Utf8(node->mDescription.mParams), "arg1, arg2, arg3");
}

TEST_F(Predicates, NullTestsSingleValuesAndRows) {
  ExpectShapes({
      {"a is null", "ENode_Pred_IsNull(a)"},
      {"a is not null", "ENode_Pred_IsNull NOT(a)"},
      {"null is null", "ENode_Pred_IsNull(NULL)"},
      {"(a, b) is not null", "ENode_Pred_Row_IsNull NOT([a, b])"},
      {"(a, b) is null", "ENode_Pred_Row_IsNull([a, b])"},
  });
}

TEST_F(Predicates, BetweenPassesNegationAsItsFlag) {
  ExpectShapes({
      {"a between 1 and 5", "ENode_Pred_Between(a, 1, 5)"},
      {"a not between 1 and b + 1", "ENode_Pred_Between#1(a, 1, ENode_Func_Plus(b, 1))"},
      {"(a, b) between (1, 2) and (3, 4)", "ENode_Pred_Row_Between([a, b], [1, 2], [3, 4])"},
      {"(a, b) not between (1, 2) and (3, 4)", "ENode_Pred_Row_Between NOT([a, b], [1, 2], [3, 4])"},
  });
}

TEST_F(Predicates, InListsKeepTheirItemsInOrder) {
  ExpectShapes({
      {"x in (1, 2, 3)", "ENode_Pred_In(x, 1, 2, 3)"},
      {"x not in (a + 1)", "ENode_Pred_In NOT(x, ENode_Func_Plus(a, 1))"},
      {"x in (1, 'b', c)", "ENode_Pred_In(x, 1, 'b', c)"},
      {"(a, b) in (1, 2)", "ENode_Pred_Row_In([a, b], 1, 2)"},
  });
}

TEST_F(Predicates, PatternPredicatesWithEscapeAndNegation) {
  ExpectShapes({
      {"a like 'x%'", "ENode_Pred_Like(a, 'x%')"},
      {"a not like 'x!%' escape '!'", "ENode_Pred_Like NOT(a, 'x!%', '!')"},
      {"a ilike 'X%'", "ENode_Pred_ILike(a, 'X%')"},
      {"a not ilike b || '%' escape c", "ENode_Pred_ILike NOT(a, ENode_Func_Concat(b, '%'), c)"},
      {"a regex '^x'", "ENode_Pred_RegEx(a, '^x')"},
      {"a not regexp '^x'", "ENode_Pred_RegEx NOT(a, '^x')"},
  });
}

TEST_F(Predicates, FullTextMatchTakesTheFieldsAsARow) {
  ExpectShapes({
      {"a match ('word')", "ENode_Pred_FtsMatch([a], 'word')"},
      {"(a, b) match 'word'", "ENode_Pred_FtsMatch([a, b], 'word')"},
  });
}

TEST_F(Predicates, PredicatesNestInsideConditions) {
  ExpectShapes({
      {"a = 1 and b like 'x' or not c in (1)",
       "ENode_Pred_Or(ENode_Pred_And(MakeCmpPredicate#6(a, 1), ENode_Pred_Like(b, 'x')), "
       "ENode_Pred_Not(ENode_Pred_In(c, 1)))"},
      {"(a is null or a between 1 and 2) and b <> 3",
       "ENode_Pred_And(ENode_Pred_Or(ENode_Pred_IsNull(a), ENode_Pred_Between(a, 1, 2)), "
       "MakeCmpPredicate#3(b, 3))"},
  });
}

TEST_F(Predicates, SubqueryFormsWalkIntoTheirNodes) {
  struct Walked {
    char const* sql;
    char const* kind;
    uint32_t leftCount;
    uint32_t code;
  };
  // The code: NOT for IN, else the comparison times 10 plus the quantifier.
  Walked const cases[] = {
      {"exists (select 1)", "exists", 0, 0},
      {"x in (select y from t)", "in", 1, 0},
      {"x not in (select y from t)", "in", 1, 1},
      {"(a, b) in (select y, z from t)", "in", 2, 0},
      {"x = any (select y from t)", "quantified", 1, 62},
      {"x = some (select y from t)", "quantified", 1, 61},
      {"x > all (select y from t)", "quantified", 1, 50},
      {"(a, b) <= all (select y, z from t)", "quantified", 2, 20},
  };
  for (Walked const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodePtr const built = Condition(c.sql);
    auto* predicate = dynamic_cast<ENode_Pred_Primary_Sql*>(built.get());
    ASSERT_NE(predicate, nullptr);
    EXPECT_NE(predicate->get_Query(), nullptr);
    EXPECT_EQ(predicate->get_ArgCount(), c.leftCount);
    std::string kind = "exists";
    uint32_t code = 0;
    if (auto* in = dynamic_cast<ENode_Pred_In_Subq*>(predicate)) {
      kind = "in";
      code = in->get_IsNot() ? 1 : 0;
    } else if (auto* quantified = dynamic_cast<ENode_Pred_Row_QuantCmp*>(predicate)) {
      kind = "quantified";
      code = quantified->get_Comparison() * 10 + quantified->get_Quantifier();
    } else {
      EXPECT_NE(dynamic_cast<ENode_Pred_Exists*>(predicate), nullptr);
    }
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(code, c.code);
  }
  // A list of one parenthesised subquery is the subquery; beside other
  // items it is a scalar item of the list.
  ENodePtr const sole = Condition("x in ((select y from t))");
  auto* in = dynamic_cast<ENode_Pred_In_Subq*>(sole.get());
  ASSERT_NE(in, nullptr);
  EXPECT_NE(in->get_Query(), nullptr);
  ENodePtr const listed = Condition("x in (1, (select y from t))");
  auto* recorded = tqr::test::Recorded(listed.get());
  ASSERT_NE(recorded, nullptr);
  ASSERT_EQ(recorded->mOperands.size(), 3u);
  EXPECT_NE(dynamic_cast<ENode_QExpr*>(recorded->mOperands[2].get()), nullptr);
}

TEST_F(Predicates, UniqueAndMatchOverASubqueryAreRefused) {
  ExpectRefused({
      "unique (select a from t)",
      "x match (select y from t)",
      "x match unique partial (select y from t)",
      "x match full (select y from t)",
  });
}

// Forms the grammar accepts without a predicate that evaluates them: refused
// rather than leaving the condition without a node.
TEST_F(Predicates, FormsWithoutAPredicateNodeAreRefused) {
  ExpectRefused({
      "(a, b) like 'x%'",
      "(a, b) ilike 'x%'",
      "(a, b) regex 'x'",
      "a regex 'x' escape '!'",
      "(a, b) overlaps (c, d)",
      "a between symmetric 1 and 5",
  });
}

TEST_F(Predicates, RowPredicatesWithoutTheirClassesAreRefusedByName) {
  struct Refused {
    char const* sql;
    char const* className;
  };
  Refused const cases[] = {
      {"(a, b) = (1, 2)", "ENode_Pred_Row_Cmp"},
      {"(a, b) is null", "ENode_Pred_Row_IsNull"},
      {"(a, b) between (1, 2) and (3, 4)", "ENode_Pred_Row_Between"},
      {"(a, b) in (1, 2)", "ENode_Pred_Row_In"},
      {"a in (1, 2)", "ENode_Pred_In"},
      {"a is null", "ENode_Pred_IsNull"},
      {"a like 'x'", "ENode_Pred_Like"},
      {"a match 'x'", "ENode_Pred_FtsMatch"},
  };
  for (Refused const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodeMaker const maker = SetENodeMaker(c.className, nullptr);
    try {
      Condition(c.sql);
      ADD_FAILURE() << "no refusal";
    } catch (xFeatureError const& error) {
      EXPECT_NE(Utf8(error.get_Param(1)).find(c.className), std::string::npos) << Utf8(error.get_Param(1));
    }
    SetENodeMaker(c.className, maker);
  }
}

// The IN-list builder's own checks, for callers other than the walker.
TEST_F(Predicates, InListBuilderNamesAMissingOperand) {
  ArrayOfENodes none;
  ArrayOfENodes one;
  one.AddItem(ENodePtr(new ENode_Int(1)));
  struct Missing {
    char const* what;
    ArrayOfENodes const* left;
    ArrayOfENodes const* items;
    uint32_t code;
  };
  Missing const cases[] = {
      {"no left value", &none, &one, ERR_METHOD_LEFT_OPERAND_MISSING},
      {"no list", &one, nullptr, ERR_METHOD_RIGHT_OPERAND_MISSING},
  };
  for (Missing const& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CreateInListPredicate(*c.left, c.items, false);
      ADD_FAILURE() << "no refusal";
    } catch (xMethodError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      EXPECT_EQ(Utf8(error.get_Param(1)), "In");
    }
  }
  // An empty list is a list.
  EXPECT_EQ(ShapeOf(CreateInListPredicate(one, &none, true).get()), "ENode_Pred_In NOT(1)");
}

// Trees the grammar never makes fail with the walker's shape errors.
TEST_F(Predicates, MisshapenTreesRaiseRecognitionErrors) {
  auto const node = [&](int type, char const* text) { return Node(type, text); };
  // IS NULL with something other than NOT after the value.
  antlr::RefAST isNull = node(T::NODE_PRED_NULL, "");
  antlr::RefAST row = node(T::NODE_ROW_VALUE_EXPR, "");
  antlr::RefAST expr = node(T::NODE_EXPR, "");
  expr->addChild(node(T::NODE_CONST_UINT, "1"));
  row->addChild(expr);
  isNull->addChild(row);
  isNull->addChild(node(T::LITERAL_all, "all"));
  EXPECT_THROW(mWalker.null_predicate(isNull), antlr::RecognitionException);
  // A comparison whose operator is no comparison token.
  EXPECT_THROW(mWalker.comp_op(node(T::PLUS, "+")), antlr::RecognitionException);
  // A CASE whose first child is neither an operand nor a WHEN.
  antlr::RefAST caseNode = node(T::LITERAL_case, "case");
  caseNode->addChild(node(T::LITERAL_else, "else"));
  EXPECT_THROW(mWalker.case_expression(caseNode), antlr::RecognitionException);
}

// The grammar always lists at least one value; a value node without
// children still walks, into an IN over an empty list.
TEST_F(Predicates, AnInValueWithoutChildrenGivesAnEmptyList) {
  antlr::RefAST const tree = Tree("x not in (1)", &ZSQL_Parser::search_condition);
  antlr::RefAST in = tree;
  for (int level = 0; level < 4; ++level) in = in->getFirstChild();
  ASSERT_EQ(in->getType(), T::NODE_PRED_IN);
  antlr::RefAST value = in->getFirstChild();
  while (value && value->getType() != T::NODE_IN_PREDICATE_VALUE) value = value->getNextSibling();
  ASSERT_TRUE(value);
  value->setFirstChild(antlr::nullAST);
  EXPECT_EQ(ShapeOf(mWalker.search_condition(tree).get()), "ENode_Pred_In NOT(x)");
}

// A tree of the grammar with one child too many at its end is no tree the
// rules accept: the extra child is never dropped silently.
TEST_F(Predicates, AnExtraChildAtTheEndIsAShapeError) {
  struct Extra {
    char const* sql;
    bool isCondition;
  };
  Extra const cases[] = {
      {"a = 1", true},
      {"a is not null", true},
      {"a between 1 and 2", true},
      {"a like 'x' escape '!'", true},
      {"a regex 'x'", true},
      {"a match 'x'", true},
      {"case x when 1 then 2 else 3 end", false},
      {"case when a then 2 end", false},
      {"nullif(a, b)", false},
      {"coalesce(a, b)", false},
      {"cast(a as integer)", false},
      {"position(a in b)", false},
      {"upper(a)", false},
      {"substring(a from 1 for 2)", false},
  };
  for (Extra const& c : cases) {
    SCOPED_TRACE(c.sql);
    antlr::RefAST const tree =
        Tree(c.sql, c.isCondition ? &ZSQL_Parser::search_condition : &ZSQL_Parser::expr);
    // The predicate below OR, AND, NOT and the test; the form below the expression.
    antlr::RefAST form = tree;
    for (int level = 0; level < (c.isCondition ? 4 : 1); ++level) form = form->getFirstChild();
    form->addChild(Node(T::LITERAL_all, "all"));
    EXPECT_THROW(
        c.isCondition ? mWalker.search_condition(tree) : mWalker.parenthesized_value_expression(tree),
        antlr::RecognitionException);
  }
}

TEST_F(Predicates, QuantifierCodes) {
  struct Code {
    int type;
    char const* text;
    uint32_t code;
  };
  Code const cases[] = {{T::LITERAL_all, "all", kQuantifier_All},
                        {T::LITERAL_some, "some", kQuantifier_Some},
                        {T::LITERAL_any, "any", kQuantifier_Any}};
  for (Code const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mWalker.quantifier(Node(c.type, c.text)), c.code);
  }
}

TEST_F(Predicates, RecursiveSourcesAndCounts) {
  struct Number {
    char const* text;
    uint64_t value;
  };
  // The low 32 bits of the number; the high ones stay 0.
  Number const numbers[] = {{"5", 5}, {"0", 0}, {"4294967301", 5}, {"4294967295", 4294967295u}};
  for (Number const& n : numbers) {
    SCOPED_TRACE(n.text);
    for (bool recursive : {true, false}) {
      antlr::RefAST token = Node(T::UINT, n.text);
      ENodePtr node = recursive ? mWalker.recursive_source(token) : mWalker.uint_or_name(token);
      auto* constant = As<ENode_UInt>(node);
      ASSERT_NE(constant, nullptr);
      EXPECT_EQ(static_cast<uint64_t>(constant->get_LLong(0)), n.value);
    }
  }
  for (bool recursive : {true, false}) {
    antlr::RefAST name = Node(T::IDENT, "myVar");
    ENodePtr node = recursive ? mWalker.recursive_source(name) : mWalker.uint_or_name(name);
    EXPECT_EQ(ShapeOf(node.get()), "myVar");
  }
  // A condition as the source.
  antlr::RefAST condition = Tree("a = 1", &ZSQL_Parser::search_condition);
  EXPECT_EQ(ShapeOf(mWalker.recursive_source(condition).get()), "MakeCmpPredicate#6(a, 1)");
}

// Formulas reach the same rules through the formula compiler; a refused form
// stays a typed refusal there, and a formula without a tree rather than a
// condition with a hole.
TEST_F(Predicates, FormulasCompileThroughTheSameRules) {
  ENodePtr const formula = CompileConditionText(nullptr, String(u"a like 'x%' and b not in (1, 2)"));
  EXPECT_EQ(ShapeOf(formula.get()), "ENode_Pred_And(ENode_Pred_Like(a, 'x%'), ENode_Pred_In NOT(b, 1, 2))");
  EXPECT_EQ(tqr::test::ErrorOf([] { CompileConditionText(nullptr, String(u"(a, b) overlaps (c, d)")); }),
            uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(ParseFormulaExpression(nullptr, String(u"a = 1 and (a, b) like 'x'")), nullptr);
}

}  // namespace
}  // namespace predicates_test
}  // namespace tqr::zsql::test
