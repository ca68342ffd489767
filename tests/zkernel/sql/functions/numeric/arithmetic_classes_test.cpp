// The kernel start registers the operator, CAST and conditional classes: the
// SQL builders and the catalogue now make real nodes of them.
#include "zkernel/sql/functions/numeric/arithmetic_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "operator_test_nodes.h"
#include "support/dynamic_type.h"
#include "support/kernel_environment.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/conditional/conditional_functions.h"
#include "zkernel/sql/functions/enode_func_cast.h"
#include "zkernel/sql/functions/numeric/arithmetic.h"
#include "zkernel/sql/functions/numeric/bitwise.h"

namespace tqr {
namespace arithmetic_classes_test {
namespace {

using test::Int;

TEST(ArithmeticClasses, TheOperatorBuildersMakeTheOperators) {
  struct Case {
    FuncOpKind code;
    std::type_info const& type;
    int64_t value;  // of 12 op 2
  };
  Case const cases[] = {
      {kFuncOp_ShiftLeft, typeid(ENode_Func_ShiftLeft), 48},
      {kFuncOp_ShiftRight, typeid(ENode_Func_ShiftRight), 3},
      {kFuncOp_Plus, typeid(ENode_Func_Plus), 14},
      {kFuncOp_Minus, typeid(ENode_Func_Minus), 10},
      {kFuncOp_Mult, typeid(ENode_Func_Mult), 24},
      {kFuncOp_Div, typeid(ENode_Func_Div), 6},
      {kFuncOp_Mod, typeid(ENode_Func_Mod), 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    smart_ptr<I_ENode> node = MakeBinaryFuncNode(c.code, Int(12), Int(2));
    ASSERT_TRUE(node);
    EXPECT_EQ(test::DynamicTypeOf(node), c.type);
    EXPECT_EQ(node->Preprocess(nullptr), nullptr);
    EXPECT_EQ(test::LLongOf(*node), c.value);
  }
  smart_ptr<I_ENode> negated = MakeUnaryFuncNode(kFuncOp_Neg, Int(12));
  ASSERT_TRUE(negated);
  EXPECT_EQ(test::DynamicTypeOf(negated), typeid(ENode_Func_Neg));
  EXPECT_EQ(test::LLongOf(*negated), -12);
}

TEST(ArithmeticClasses, ADescriptionInTheRequestReplacesTheClasssOwn) {
  ENodeMakeRequest request;
  request.mOperands = {Int(3)};
  request.mDescription =
      DescribeFunction("Minus", kFuncCat_Operators, I_ENode::kResult_NULL, 1, 1, u"x", u"");
  smart_ptr<I_ENode> node = MakeENodeOfClass("ENode_Func_Neg", std::move(request));
  auto* neg = dynamic_cast<ENode_Func_Neg*>(node.get());
  ASSERT_NE(neg, nullptr);
  EXPECT_STREQ(neg->get_DisplayName(), "Minus");
  EXPECT_EQ(neg->get_Category(), kFuncCat_Operators);
}

TEST(ArithmeticClasses, TheWalkersClassesAreMadeFromTheirOperandsInOrder) {
  smart_ptr<ENode_TypeDef> target(new ENode_TypeDef());
  target->mDataType = kTypeDouble;
  struct Case {
    char const* className;
    std::vector<smart_ptr<I_ENode>> operands;
    std::type_info const& type;
    std::optional<double> value;
  };
  Case const cases[] = {
      {"ENode_Func_Cast", {Int(7), smart_ptr<I_ENode>(target.get())}, typeid(ENode_Func_Cast), 7.0},
      {"ENode_Func_If", {Int(0), Int(1), Int(2)}, typeid(ENode_Func_If), 2.0},
      {"ENode_Func_IfNull", {test::NullLiteral(), Int(2)}, typeid(ENode_Func_IfNull), 2.0},
      {"ENode_Func_NullIf", {Int(3), Int(3)}, typeid(ENode_Func_NullIf), std::nullopt},
      {"ENode_Func_Coalesce", {test::Real(1.5), test::Real(2.5)}, typeid(ENode_Func_Coalesce), 1.5},
      {"ENode_Func_Minus", {Int(10), Int(2), Int(3)}, typeid(ENode_Func_Minus), 5.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.className);
    ENodeMakeRequest request;
    request.mOperands = c.operands;
    smart_ptr<I_ENode> node = MakeENodeOfClass(c.className, std::move(request));
    ASSERT_TRUE(node);
    EXPECT_EQ(test::DynamicTypeOf(node), c.type);
    EXPECT_EQ(node->get_ArgCount(), c.operands.size());
    for (uint32_t i = 1; i <= node->get_ArgCount(); ++i) EXPECT_EQ(node->get_Arg(i), c.operands[i - 1].get());
    node->Preprocess(nullptr);
    EXPECT_EQ(test::DoubleOf(*node), c.value);
  }
}

TEST(ArithmeticClasses, TheCatalogueRowsOfTheClassesHaveMakers) {
  for (char const* className :
       {"ENode_Func_BitAnd", "ENode_Func_BitOr", "ENode_Func_BitXor", "ENode_Func_BitNot",
        "ENode_Func_BitCount", "ENode_Func_Mod", "ENode_Func_IfNull"}) {
    SCOPED_TRACE(className);
    EXPECT_NE(FindFuncClassMaker(className), nullptr);
    bool named = false;
    for (BuiltinFunction const& row : GetBuiltinFunctions()) {
      if (std::string(row.mClassName) != className) continue;
      named = true;
      smart_ptr<I_FuncNode> node = MakeBuiltinNode(row);
      EXPECT_EQ(node->get_Description().mName, row.mDisplayName) << "the row's description";
    }
    EXPECT_TRUE(named) << "no catalogue row names the class";
  }
}

TEST(ArithmeticClasses, AnEmptyRequestMakesACatalogueClassWithoutArguments) {
  for (char const* className : {"ENode_Func_Mod", "ENode_Func_IfNull", "ENode_Func_ShiftLeft"}) {
    SCOPED_TRACE(className);
    smart_ptr<I_ENode> node = MakeENodeOfClass(className, ENodeMakeRequest());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->get_ArgCount(), 0u);
  }
}

TEST(ArithmeticClasses, RegisteringAgainChangesNothing) {
  ENodeMaker const plus = FindENodeMaker("ENode_Func_Plus");
  FuncNodeMaker const bitAnd = FindFuncClassMaker("ENode_Func_BitAnd");
  RegisterArithmeticClasses();
  EXPECT_EQ(FindENodeMaker("ENode_Func_Plus"), plus);
  EXPECT_EQ(FindFuncClassMaker("ENode_Func_BitAnd"), bitAnd);
}

}  // namespace
}  // namespace arithmetic_classes_test
}  // namespace tqr
