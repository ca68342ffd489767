// The arithmetic operators over constants: every evaluation form, NULLs,
// zero divisors, overflow, result types, folding and the catalogue's "mod".
#include "zkernel/sql/functions/numeric/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../../expressions/value_test_node.h"
#include "../base/test_functions.h"
#include "operator_test_nodes.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/date/date_time_encoding.h"

namespace tqr {
namespace arithmetic_test {
namespace {

using test::Int;
using test::Money;
using test::NullLiteral;
using test::Real;

using Maker = std::function<smart_ptr<I_ENode>()>;

template <class T>
smart_ptr<I_ENode> Op(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
  return smart_ptr<I_ENode>(new T(std::move(a), std::move(b)));
}
template <class T>
smart_ptr<I_ENode> Op(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode> c) {
  smart_ptr<I_ENode> node(new T(std::move(a), std::move(b)));
  node->AddArgument(std::move(c));
  return node;
}
smart_ptr<I_ENode> Neg(smart_ptr<I_ENode> a) {
  return smart_ptr<I_ENode>(new ENode_Func_Neg(std::move(a)));
}

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr std::nullopt_t kNull = std::nullopt;

TEST(ArithmeticOperators, EveryFormFoldsFromLeftToRight) {
  struct Case {
    char const* name;
    Maker make;
    std::optional<int32_t> asLong;
    std::optional<int64_t> asLLong;
    std::optional<double> asDouble;
    // The 64-bit form, the one SQL shows, fails instead of wrapping.
    bool overflows = false;
  };
  Case const cases[] = {
      {"1 + 2", [] { return Op<ENode_Func_Plus>(Int(1), Int(2)); }, 3, 3, 3.0},
      {"1 + NULL", [] { return Op<ENode_Func_Plus>(Int(1), NullLiteral()); }, kNull, kNull, kNull},
      {"NULL - 1", [] { return Op<ENode_Func_Minus>(NullLiteral(), Int(1)); }, kNull, kNull, kNull},
      {"7 - 2 - 1", [] { return Op<ENode_Func_Minus>(Int(7), Int(2), Int(1)); }, 4, 4, 4.0},
      {"2 * 3 * 4", [] { return Op<ENode_Func_Mult>(Int(2), Int(3), Int(4)); }, 24, 24, 24.0},
      {"2 * NULL * 4", [] { return Op<ENode_Func_Mult>(Int(2), NullLiteral(), Int(4)); }, kNull, kNull,
       kNull},
      {"100 / 10 / 5", [] { return Op<ENode_Func_Div>(Int(100), Int(10), Int(5)); }, 2, 2, 2.0},
      {"7 / 2", [] { return Op<ENode_Func_Div>(Int(7), Int(2)); }, 3, 3, 3.5},
      {"-7 / 2", [] { return Op<ENode_Func_Div>(Int(-7), Int(2)); }, -3, -3, -3.5},
      {"5 / 0", [] { return Op<ENode_Func_Div>(Int(5), Int(0)); }, kNull, kNull, kNull},
      {"5 / 0.0", [] { return Op<ENode_Func_Div>(Int(5), Real(0.0)); }, kNull, kNull, kNull},
      {"0 / 5", [] { return Op<ENode_Func_Div>(Int(0), Int(5)); }, 0, 0, 0.0},
      {"NULL / 0", [] { return Op<ENode_Func_Div>(NullLiteral(), Int(0)); }, kNull, kNull, kNull},
      {"17 % 5 % 3", [] { return Op<ENode_Func_Mod>(Int(17), Int(5), Int(3)); }, 2, 2, 2.0},
      {"-7 % 3", [] { return Op<ENode_Func_Mod>(Int(-7), Int(3)); }, -1, -1, -1.0},
      {"7 % -3", [] { return Op<ENode_Func_Mod>(Int(7), Int(-3)); }, 1, 1, 1.0},
      {"5 % 0", [] { return Op<ENode_Func_Mod>(Int(5), Int(0)); }, kNull, kNull, kNull},
      {"7.5 % 2", [] { return Op<ENode_Func_Mod>(Real(7.5), Int(2)); }, 1, 1, 1.5},
      {"-7.5 % 2", [] { return Op<ENode_Func_Mod>(Real(-7.5), Int(2)); }, -1, -1, -1.5},
      // Over a real argument the integer forms cut the real result, not each argument.
      {"1.5 * 3", [] { return Op<ENode_Func_Mult>(Real(1.5), Int(3)); }, 4, 4, 4.5},
      {"-2.5 * 3", [] { return Op<ENode_Func_Mult>(Real(-2.5), Int(3)); }, -7, -7, -7.5},
      {"0.75 + 0.75", [] { return Op<ENode_Func_Plus>(Real(0.75), Real(0.75)); }, 1, 1, 1.5},
      {"2 - 0.5", [] { return Op<ENode_Func_Minus>(Int(2), Real(0.5)); }, 1, 1, 1.5},
      {"7 / 0.5", [] { return Op<ENode_Func_Div>(Int(7), Real(0.5)); }, 14, 14, 14.0},
      {"7.5 % 0.5", [] { return Op<ENode_Func_Mod>(Real(7.5), Real(0.5)); }, 0, 0, 0.0},
      // The 32-bit form wraps; the 64-bit one fails past its range.
      {"2147483647 + 1", [] { return Op<ENode_Func_Plus>(Int(2147483647), Int(1)); }, kMin32, 2147483648,
       2147483648.0},
      {"min64 - 1", [] { return Op<ENode_Func_Minus>(Int(kMin64), Int(1)); }, -1, kNull,
       -9223372036854775808.0, true},
      {"max64 + 1", [] { return Op<ENode_Func_Plus>(Int(kMax64), Int(1)); }, 0, kNull, 9223372036854775808.0,
       true},
      {"max64 + 1 - 1", [] { return Op<ENode_Func_Minus>(Op<ENode_Func_Plus>(Int(kMax64), Int(1)), Int(1)); },
       -1, kNull, 9223372036854775808.0, true},
      {"max64 - 1 + 1", [] { return Op<ENode_Func_Plus>(Int(kMax64), Int(-1), Int(1)); }, -1, kMax64,
       9223372036854775808.0},
      {"2^32 * 2^32", [] { return Op<ENode_Func_Mult>(Int(int64_t{1} << 32), Int(int64_t{1} << 32)); }, 0,
       kNull, 18446744073709551616.0, true},
      {"min64 * -1", [] { return Op<ENode_Func_Mult>(Int(kMin64), Int(-1)); }, 0, kNull,
       9223372036854775808.0, true},
      {"2^62 * -2", [] { return Op<ENode_Func_Mult>(Int(int64_t{1} << 62), Int(-2)); }, 0, kMin64,
       -9223372036854775808.0},
      // The smallest integer by -1 must not trap.
      {"min64 / -1", [] { return Op<ENode_Func_Div>(Int(kMin64), Int(-1)); }, 0, kNull, 9223372036854775808.0,
       true},
      {"min32 / -1", [] { return Op<ENode_Func_Div>(Int(kMin32), Int(-1)); }, kMin32, 2147483648,
       2147483648.0},
      {"min64 % -1", [] { return Op<ENode_Func_Mod>(Int(kMin64), Int(-1)); }, 0, 0, -0.0},
      {"min32 % -1", [] { return Op<ENode_Func_Mod>(Int(kMin32), Int(-1)); }, 0, 0, -0.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node = c.make();
    EXPECT_EQ(test::LongOf(*node), c.asLong);
    if (c.overflows)
      EXPECT_THROW(test::LLongOf(*node), zsql::xDataSQLError);
    else
      EXPECT_EQ(test::LLongOf(*node), c.asLLong);
    EXPECT_EQ(test::DoubleOf(*node), c.asDouble);
  }
}

TEST(ArithmeticOperators, AnArgumentAfterANullOrAZeroDivisorIsNotEvaluated) {
  smart_ptr<test::ValueTestNode> after(new test::ValueTestNode(I_ENode::kResult_INT));
  after->mNumber = 3;
  for (smart_ptr<I_ENode> node :
       {Op<ENode_Func_Plus>(NullLiteral(), Int(1), after), Op<ENode_Func_Div>(Int(1), Int(0), after)}) {
    after->mCalls = 0;
    EXPECT_EQ(test::LLongOf(*node), kNull);
    EXPECT_EQ(after->mCalls, 0);
  }
}

TEST(ArithmeticOperators, ANullMarkBelongsToTheLastEvaluation) {
  smart_ptr<test::ValueTestNode> divisor(new test::ValueTestNode(I_ENode::kResult_INT));
  smart_ptr<I_ENode> node = Op<ENode_Func_Div>(Int(10), divisor);
  divisor->mNumber = 0;
  EXPECT_EQ(test::LLongOf(*node), kNull);
  divisor->mNumber = 5;
  EXPECT_EQ(test::LLongOf(*node), 2);
  divisor->mNull = true;
  EXPECT_EQ(test::DoubleOf(*node), kNull);
}

TEST(ArithmeticOperators, ResultTypesPromoteAndDivisionGivesADoubleOrMoney) {
  struct Case {
    char const* name;
    Maker make;
    I_ENode::ResultType type;
  };
  Case const cases[] = {
      {"INT + INT", [] { return Op<ENode_Func_Plus>(Int(1), Int(2)); }, I_ENode::kResult_INT},
      {"INT + DOUBLE", [] { return Op<ENode_Func_Plus>(Int(1), Real(2)); }, I_ENode::kResult_DOUBLE},
      {"INT * MONEY", [] { return Op<ENode_Func_Mult>(Int(1), Money(2)); }, I_ENode::kResult_MONEY},
      {"INT % INT", [] { return Op<ENode_Func_Mod>(Int(7), Int(2)); }, I_ENode::kResult_INT},
      {"INT / INT", [] { return Op<ENode_Func_Div>(Int(7), Int(2)); }, I_ENode::kResult_DOUBLE},
      {"MONEY / INT", [] { return Op<ENode_Func_Div>(Money(7), Int(2)); }, I_ENode::kResult_MONEY},
      {"INT / INT / MONEY", [] { return Op<ENode_Func_Div>(Int(7), Int(2), Money(1)); },
       I_ENode::kResult_MONEY},
      {"-INT", [] { return Neg(Int(1)); }, I_ENode::kResult_INT},
      {"-DOUBLE", [] { return Neg(Real(1)); }, I_ENode::kResult_DOUBLE},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make()->get_ResultType(), c.type);
  }
}

TEST(ArithmeticOperators, DivisionAsksItsArgumentsForTheTypeOnEveryCall) {
  smart_ptr<test::TestFunc> right(new test::TestFunc("t", 0, 0));
  right->put_ResultType(I_ENode::kResult_INT);
  smart_ptr<I_ENode> node = Op<ENode_Func_Div>(Int(7), right);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_DOUBLE);
  right->put_ResultType(I_ENode::kResult_MONEY);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_MONEY);
}

TEST(ArithmeticOperators, DatesComputeOnTheirPackedForm) {
  DateEncoded const date = DateEncoded::Make(2024, 2, 28);
  smart_ptr<I_ENode> day = test::NumberNode(I_ENode::kResult_DATE, date.encoded, kTypeDate);
  smart_ptr<I_ENode> node = Op<ENode_Func_Plus>(day, Int(1));
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_DATE);
  EXPECT_EQ(test::LLongOf(*node), int64_t{date.encoded} + 1);
}

TEST(ArithmeticOperators, TextsAreDecimalForIntegersAndShortestForDoubles) {
  struct Case {
    char const* name;
    Maker make;
    std::optional<std::string> text;
  };
  Case const cases[] = {
      {"2 + 3", [] { return Op<ENode_Func_Plus>(Int(2), Int(3)); }, "5"},
      {"7 / 2", [] { return Op<ENode_Func_Div>(Int(7), Int(2)); }, "3.5"},
      {"1 + 0.25", [] { return Op<ENode_Func_Plus>(Int(1), Real(0.25)); }, "1.25"},
      {"1 - NULL", [] { return Op<ENode_Func_Minus>(Int(1), NullLiteral()); }, kNull},
      {"-(0.0)", [] { return Neg(Real(0.0)); }, "0"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node = c.make();
    EXPECT_EQ(test::StringOf(*node), c.text);
    EXPECT_EQ(test::CharsOf(*node), c.text);
  }
}

TEST(ArithmeticOperators, TheUnaryMinusNegatesInEveryForm) {
  struct Case {
    char const* name;
    smart_ptr<I_ENode> operand;
    std::optional<int32_t> asLong;
    std::optional<int64_t> asLLong;
    std::optional<double> asDouble;
    bool overflows = false;
  };
  Case const cases[] = {
      {"5", Int(5), -5, -5, -5.0},
      {"-2.5", Real(-2.5), 2, 2, 2.5},
      {"NULL", NullLiteral(), kNull, kNull, kNull},
      {"min64", Int(kMin64), 0, kNull, 9223372036854775808.0, true},
      {"max64", Int(kMax64), 1, -kMax64, -9223372036854775807.0},
      // The literal 9223372036854775808 is unsigned: its negation fits.
      {"unsigned 2^63", smart_ptr<I_ENode>(new ENode_UInt(uint64_t{1} << 63)), 0, kMin64,
       -9223372036854775808.0},
      {"min32", Int(kMin32), kMin32, 2147483648, 2147483648.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node = Neg(c.operand);
    EXPECT_EQ(test::LongOf(*node), c.asLong);
    if (c.overflows)
      EXPECT_THROW(test::LLongOf(*node), zsql::xDataSQLError);
    else
      EXPECT_EQ(test::LLongOf(*node), c.asLLong);
    EXPECT_EQ(test::DoubleOf(*node), c.asDouble);
  }
  smart_ptr<I_ENode> zero = Neg(Real(0.0));
  EXPECT_FALSE(std::signbit(zero->get_Double(0))) << "never -0.0";
  auto* neg = dynamic_cast<ENode_Func*>(zero.get());
  ASSERT_NE(neg, nullptr);
  EXPECT_STREQ(neg->get_DisplayName(), "UNARY MINUS");
  EXPECT_EQ(neg->get_Category(), kFuncCat_Numeric);
  EXPECT_EQ(neg->get_ExpectedArgCountMin(), 1u);
  EXPECT_EQ(neg->get_ExpectedArgCountMax(), 1u);
}

TEST(ArithmeticOperators, DescriptionsAndOperatorCodes) {
  struct Case {
    char const* name;
    smart_ptr<I_ENode> node;
    int32_t code;
    int32_t category;
    char const* params;
  };
  Case const cases[] = {
      {"+", Op<ENode_Func_Plus>(Int(1), Int(2)), 3, kFuncCat_Operators, "arg1, arg2 [, ... ,argN]"},
      {"-", Op<ENode_Func_Minus>(Int(1), Int(2)), 4, kFuncCat_Operators, "arg1, arg2 [, ... ,argN]"},
      {"*", Op<ENode_Func_Mult>(Int(1), Int(2)), 6, kFuncCat_Operators, "arg1, arg2 [, ... ,argN]"},
      {"/", Op<ENode_Func_Div>(Int(1), Int(2)), 7, kFuncCat_Operators, "arg1, arg2 [, ... ,argN]"},
      {"%", Op<ENode_Func_Mod>(Int(1), Int(2)), 8, kFuncCat_Service, "N, M [, ... ,argN]"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto* oper = dynamic_cast<ENode_Func_Oper*>(c.node.get());
    ASSERT_NE(oper, nullptr);
    EXPECT_STREQ(oper->get_DisplayName(), c.name);
    EXPECT_EQ(oper->get_OperCode(), c.code);
    EXPECT_EQ(oper->get_Category(), c.category);
    EXPECT_EQ(oper->get_ExpectedArgCountMin(), 2u);
    EXPECT_EQ(oper->get_ExpectedArgCountMax(), kUnlimitedArgs);
    EXPECT_EQ(std::string(oper->get_ArgsDescription().getBufferUtf8()), c.params);
  }
}

TEST(ArithmeticOperators, FewerThanTwoArgumentsFailAtPreprocessing) {
  smart_ptr<I_ENode> node = Op<ENode_Func_Minus>(Int(1), Int(2));
  node->RemoveArgAt(2);
  try {
    node->Preprocess(nullptr);
    FAIL() << "preprocessed with one argument";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_PARAMS_TOO_FEW});
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "-");
    EXPECT_EQ(std::string(error.get_Param(2).getBufferUtf8()), "2");
  }
}

TEST(ArithmeticOperators, FoldingKeepsTheValue) {
  // (1 + 2) + x becomes + (x, 3).
  smart_ptr<test::LeafNode> x = test::Leaf("x");
  x->mNumber = 10;
  // Read as an integer, 100 / (x / 5) takes the real quotient x / 5.
  x->mReal = 10.0;
  smart_ptr<I_ENode> plus = Op<ENode_Func_Plus>(Op<ENode_Func_Plus>(Int(1), Int(2)), x);
  EXPECT_EQ(plus->Simplify(), nullptr) << "not constant: folded in place";
  ASSERT_EQ(plus->get_ArgCount(), 2u);
  EXPECT_EQ(plus->get_Arg(1), x.get());
  EXPECT_EQ(plus->get_Arg(2)->get_Stability(), kStability_Constant);
  EXPECT_EQ(plus->get_Arg(2)->get_LLong(0), 3);
  EXPECT_EQ(test::LLongOf(*plus), 13);

  // The operators whose order matters keep their value: (10 - 2) - x, 100 / (x / 5), 17 % (x % 6).
  struct Case {
    char const* name;
    smart_ptr<I_ENode> node;
    int64_t value;
  };
  Case const cases[] = {
      {"(10 - 2) - x", Op<ENode_Func_Minus>(Op<ENode_Func_Minus>(Int(10), Int(2)), x), -2},
      {"100 / (x / 5)", Op<ENode_Func_Div>(Int(100), Op<ENode_Func_Div>(x, Int(5))), 50},
      {"17 % (x % 6)", Op<ENode_Func_Mod>(Int(17), Op<ENode_Func_Mod>(x, Int(6))), 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> folded = c.node->Simplify();
    I_ENode& result = folded ? *folded : *c.node;
    EXPECT_EQ(test::LLongOf(result), c.value);
  }

  // Over constants only, one constant of the result type, NULL kept.
  smart_ptr<I_ENode> half = Op<ENode_Func_Div>(Int(7), Int(2))->Simplify();
  ASSERT_TRUE(half);
  EXPECT_EQ(half->get_ResultType(), I_ENode::kResult_DOUBLE);
  EXPECT_EQ(test::DoubleOf(*half), 3.5);
  smart_ptr<I_ENode> none = Op<ENode_Func_Mod>(Int(7), Int(0))->Simplify();
  ASSERT_TRUE(none);
  EXPECT_EQ(test::LLongOf(*none), kNull);
}

TEST(ArithmeticOperators, AClonedOperatorComputesTheSame) {
  smart_ptr<I_ENode> node = Op<ENode_Func_Mod>(Int(17), Int(5), Int(3));
  auto* printable = static_cast<I_Node*>(node->QueryInterface(I_Node::kInterfaceId));
  smart_ptr<I_Node> copy = printable->Clone();
  auto* mod = dynamic_cast<ENode_Func_Mod*>(copy.get());
  ASSERT_NE(mod, nullptr);
  EXPECT_NE(static_cast<I_ENode*>(mod), node.get());
  EXPECT_EQ(mod->get_ArgCount(), 3u);
  EXPECT_EQ(test::LLongOf(*mod), 2);
  EXPECT_EQ(mod->get_Category(), kFuncCat_Service);
}

TEST(ArithmeticOperators, TheCatalogueNameModMakesTheRemainderOperator) {
  smart_ptr<FuncArguments> arguments(new FuncArguments);
  arguments->AddItem(Int(17));
  arguments->AddItem(Int(5));
  smart_ptr<I_FuncNode> made = MakeFuncByName(arguments, nullptr, "mod");
  auto* mod = dynamic_cast<ENode_Func_Mod*>(made.get());
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(mod->get_Category(), kFuncCat_Service);
  EXPECT_EQ(std::string(mod->get_FuncDescription().getBufferUtf8()),
            "Modulo (like the % operator in C). Returns the remainder of N divided by M.");
  EXPECT_EQ(mod->get_ArgCount(), 2u);
  EXPECT_EQ(test::LLongOf(*mod), 2);
  mod->Preprocess(nullptr);
  EXPECT_EQ(test::DoubleOf(*mod), 2.0);

  ENode_Func_Mod bare;
  EXPECT_EQ(bare.get_ArgCount(), 0u);
  EXPECT_EQ(test::LLongOf(bare), 0) << "nothing to fold";
}

}  // namespace
}  // namespace arithmetic_test
}  // namespace tqr
