// Value expressions walked into nodes: the operator classes and their operand
// order, precedence and nesting, unary minus, the '::' cast, calls by name,
// special values, truth values, arrays and array elements; and the
// constructs the kernel has no nodes for yet, refused by name.
#include <antlr/RecognitionException.hpp>
#include <functional>

#include "recorded_nodes.h"
#include "support/error_of.h"
#include "walker_fixture.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/predicates/subquery/enode_array_by_query.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/queries/bind_nodes.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr::zsql::test {
namespace value_expressions_test {
namespace {

using tqr::test::Recorded;
using tqr::test::RecordedNode;

class ValueExpressions : public WalkerFixture {
 protected:
  std::string ShapeOf(std::string const& sql) { return Shape(Expression(sql).get()); }

  tqr::test::RecordedNodesScope mNodes;
};

TEST_F(ValueExpressions, OperatorsBuildTheirClassesLeftOperandFirst) {
  struct Case {
    char const* sql;
    char const* shape;
  };
  Case const cases[] = {
      {"a << 2", "ENode_Func_ShiftLeft(a, 2)"},
      {"a >> 2", "ENode_Func_ShiftRight(a, 2)"},
      {"a + b", "ENode_Func_Plus(a, b)"},
      {"a - b", "ENode_Func_Minus(a, b)"},
      {"a || 'x'", "ENode_Func_Concat(a, 'x')"},
      {"a * 2", "ENode_Func_Mult(a, 2)"},
      {"a / 2", "ENode_Func_Div(a, 2)"},
      {"a % 2", "ENode_Func_Mod(a, 2)"},
      {"-a", "ENode_Func_Neg(a)"},
      {"+a", "a"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ShapeOf(c.sql), c.shape);
  }
}

TEST_F(ValueExpressions, PrecedenceAndNestingFollowTheTree) {
  struct Case {
    char const* sql;
    char const* shape;
  };
  Case const cases[] = {
      {"a + b * c", "ENode_Func_Plus(a, ENode_Func_Mult(b, c))"},
      {"(a + b) * c", "ENode_Func_Mult(ENode_Func_Plus(a, b), c)"},
      {"a - b - c", "ENode_Func_Minus(ENode_Func_Minus(a, b), c)"},
      {"a - (b - c)", "ENode_Func_Minus(a, ENode_Func_Minus(b, c))"},
      {"1 << 2 + 3", "ENode_Func_ShiftLeft(1, ENode_Func_Plus(2, 3))"},
      {"-a * -b", "ENode_Func_Mult(ENode_Func_Neg(a), ENode_Func_Neg(b))"},
      {"((((x))))", "x"},
      {"a || b || c", "ENode_Func_Concat(ENode_Func_Concat(a, b), c)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ShapeOf(c.sql), c.shape);
  }
}

TEST_F(ValueExpressions, ACastSuffixCastsItsOperand) {
  EXPECT_EQ(ShapeOf("x::integer"), "ENode_Func_Cast(x, type 8)");
  EXPECT_EQ(ShapeOf("-x::integer"), "ENode_Func_Neg(ENode_Func_Cast(x, type 8))")
      << "the minus applies to the cast operand, as the grammar parsed it";
  EXPECT_EQ(ShapeOf("a + b::varchar(5)"), "ENode_Func_Plus(a, ENode_Func_Cast(b, type 20))");
}

TEST_F(ValueExpressions, ArrayConstructorsAndElements) {
  ENodePtr array = Expression("array[1, null, array[2]]");
  auto* node = As<ENode_Array>(array);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->get_ElementCount(), 3u);
  EXPECT_NE(dynamic_cast<ENode_Null*>(node->get_Elements()->get_ItemAt(2).get()), nullptr);
  EXPECT_NE(dynamic_cast<ENode_Array*>(node->get_Elements()->get_ItemAt(3).get()), nullptr);
  EXPECT_EQ(ShapeOf("a[i + 1]"), "ENode_Array_Element(a, ENode_Func_Plus(i, 1))");
}

TEST_F(ValueExpressions, SpecialValuesAndTruthValues) {
  EXPECT_NE(As<ENode_Current_User>(Expression("current_user")), nullptr);
  EXPECT_NE(As<ENode_Session_User>(Expression("session_user")), nullptr);
  EXPECT_NE(As<ENode_System_User>(Expression("system_user")), nullptr);
  EXPECT_NE(As<ENode_User>(Expression("user")), nullptr);
  EXPECT_NE(As<ENode_Value>(Expression("value")), nullptr);
  struct Case {
    char const* sql;
    int64_t value;
    bool isNull;
  };
  Case const truths[] = {{"true", 1, false}, {"false", 0, false}, {"unknown", 0, true}};
  for (Case const& c : truths) {
    SCOPED_TRACE(c.sql);
    ENodePtr node = Expression(std::string("1 + ") + c.sql);
    RecordedNode* plus = Recorded(node.get());
    ASSERT_NE(plus, nullptr);
    I_ENode* truth = plus->mOperands[1].get();
    ASSERT_NE(dynamic_cast<ENode_Bool*>(truth), nullptr);
    EXPECT_EQ(truth->get_LLong(0), c.value);
    EXPECT_EQ(truth->get_IsNull(), c.isNull);
  }
}

// A function of the catalogue that records its arguments.
smart_ptr<I_FuncNode> MakeWalkerTestFunction() {
  return smart_ptr<I_FuncNode>(new tqr::test::RecordedFunction("walker_test_fn"));
}

TEST_F(ValueExpressions, CallsByNameFindTheCatalogueEntryInAnyCase) {
  RegisterFunc(String(u"walker_test_fn"), &MakeWalkerTestFunction, gFuncMap);
  EXPECT_EQ(ShapeOf("WALKER_TEST_FN(a, null, 1 + 2)"), "walker_test_fn(a, NULL, ENode_Func_Plus(1, 2))");
  EXPECT_EQ(ShapeOf("walker_test_fn()"), "walker_test_fn()");
  EXPECT_EQ(tqr::test::ErrorOf([&] { Expression("no_such_function(1)"); }), uint32_t{ERR_METHOD_NOT_FOUND});
}

TEST_F(ValueExpressions, AParenthesisedQueryIsAScalarSubquery) {
  for (char const* sql : {"(select 1)", "(select a from t where b = 1) + 1"}) {
    SCOPED_TRACE(sql);
    ENodePtr node = Expression(sql);
    if (node && node->get_ArgCount() > 0) node = ENodePtr(node->get_Arg(1));
    auto* subquery = dynamic_cast<tqr::zsql::ENode_QExpr*>(node.get());
    ASSERT_NE(subquery, nullptr);
    EXPECT_NE(subquery->get_Query(), nullptr);
  }
  // ARRAY over a query; an ORDER BY after the query orders it.
  ENodePtr const array = Expression("array(select a from t order by a)");
  auto* byQuery = dynamic_cast<tqr::zsql::ENode_Array_By_Query*>(array.get());
  ASSERT_NE(byQuery, nullptr);
  ASSERT_NE(byQuery->get_Query(), nullptr);
  EXPECT_NE(byQuery->get_Query()->mOrderBy, nullptr);
}

TEST_F(ValueExpressions, ConstructsWithoutNodesAreRefusedByName) {
  char const* const texts[] = {
      "xmlagg(a)", "sum(a) over (w order by b)", "xmlforest(a)", "a[1:2]", "(r).y",
  };
  for (char const* sql : texts) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(tqr::test::ErrorOf([&] { Expression(sql); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  }
}

TEST_F(ValueExpressions, BindingsTakeTheirPositionsAndFileBindingsTheirRange) {
  // Question marks count in the order they are written; ":n" names its own.
  struct Case {
    char const* sql;
    uint32_t position;
  } const cases[] = {{"?", 1}, {":3", 3}, {":0", 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodePtr node = Expression(c.sql);
    auto* bind = As<ENode_Const_Bind>(node);
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind->get_Position(), c.position);
    EXPECT_EQ(bind->get_BoundValue(), nullptr);
  }
  ENodePtr file = Expression("$(10, 20)");
  ASSERT_NE(As<ENode_Const_FileBind>(file), nullptr);
  EXPECT_EQ(file->get_ResultType(), I_ENode::kResult_STRING);
  EXPECT_EQ(file->get_MaxStringLength(0), 20);
  EXPECT_EQ(file->get_Stability(), kStability_Constant);
}

// An offset past 63 bits or a length past 31 cannot be the writer's and would
// wrap onto other bytes of the data file.
TEST_F(ValueExpressions, FileBindingsOutOfTheirRangeAreRefused) {
  for (char const* sql :
       {"$(9223372036854775808, 1)", "$(18446744073709551616, 1)", "$(0, 2147483648)", "$(0, 4294967297)"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(tqr::test::ErrorOf([&] { Expression(sql); }), uint32_t{ERR_INVALID_PARAMETER_VALUE});
  }
  EXPECT_EQ(Expression("$(9223372036854775807, 2147483647)")->get_MaxStringLength(0), 2147483647);
}

TEST_F(ValueExpressions, AnOperatorWithoutItsNodeClassIsRefused) {
  ENodeMaker const plus = SetENodeMaker("ENode_Func_Plus", nullptr);
  EXPECT_EQ(tqr::test::ErrorOf([&] { Expression("1 + 2"); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  SetENodeMaker("ENode_Func_Plus", plus);
}

}  // namespace
}  // namespace value_expressions_test
}  // namespace tqr::zsql::test
