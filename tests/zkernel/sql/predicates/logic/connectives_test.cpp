// NOT, AND and OR: three-valued truth tables, evaluation that stops once the
// result is decided, folding of constants and nested connectives, and the
// merging of comparisons on one field into the comparisons of their
// intersected ranges.
#include "zkernel/sql/predicates/logic/connectives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_predicates.h"
#include "support/dynamic_type.h"
#include "support/kernel_environment.h"
#include "test_comparison.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zkernel/sql/predicates/truth_tests.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace connectives_test {
namespace {

using test::CountedInt;
using test::FixedPred;
using test::Int;
using test::Null;
using test::RefusingNode;
using test::Utf8;

char const* Name(TruthValue truth) {
  return truth == kTruth_True ? "TRUE" : truth == kTruth_False ? "FALSE" : "UNKNOWN";
}

smart_ptr<ArrayOfENodes> Operands(std::vector<smart_ptr<I_ENode>> const& nodes) {
  smart_ptr<ArrayOfENodes> operands(new ArrayOfENodes);
  for (smart_ptr<I_ENode> const& node : nodes) operands->AddItem(node);
  return operands;
}
smart_ptr<I_ENode> And(std::vector<smart_ptr<I_ENode>> const& nodes) {
  return smart_ptr<I_ENode>(new ENode_Pred_And(Operands(nodes)));
}
smart_ptr<I_ENode> Or(std::vector<smart_ptr<I_ENode>> const& nodes) {
  return smart_ptr<I_ENode>(new ENode_Pred_Or(Operands(nodes)));
}
smart_ptr<I_ENode> Not(smart_ptr<I_ENode> node) {
  return smart_ptr<I_ENode>(new ENode_Pred_Not(std::move(node)));
}
smart_ptr<FixedPred> Fixed(TruthValue truth) {
  return smart_ptr<FixedPred>(new FixedPred(truth));
}
smart_ptr<I_ENode> Constant(TruthValue truth) {
  return smart_ptr<I_ENode>(new FixedPred(truth, kStability_Constant));
}

TEST(Connectives, TruthTablesOfThreeValuedLogic) {
  TruthValue const values[] = {kTruth_True, kTruth_False, kTruth_Unknown};
  auto andOf = [](TruthValue a, TruthValue b) {
    if (a == kTruth_False || b == kTruth_False) return kTruth_False;
    return a == kTruth_Unknown || b == kTruth_Unknown ? kTruth_Unknown : kTruth_True;
  };
  auto orOf = [](TruthValue a, TruthValue b) {
    if (a == kTruth_True || b == kTruth_True) return kTruth_True;
    return a == kTruth_Unknown || b == kTruth_Unknown ? kTruth_Unknown : kTruth_False;
  };
  for (TruthValue a : values) {
    SCOPED_TRACE(std::string("NOT ") + Name(a));
    TruthValue const expected = a == kTruth_Unknown ? a : a == kTruth_True ? kTruth_False : kTruth_True;
    EXPECT_EQ(TruthOf(*Not(Fixed(a)), 0), expected);
    for (TruthValue b : values) {
      SCOPED_TRACE(std::string(Name(a)) + " with " + Name(b));
      EXPECT_EQ(TruthOf(*And({Fixed(a), Fixed(b)}), 0), andOf(a, b)) << "AND";
      EXPECT_EQ(TruthOf(*Or({Fixed(a), Fixed(b)}), 0), orOf(a, b)) << "OR";
      // Under a NOT the UNKNOWN results stay apart from FALSE.
      EXPECT_EQ(TruthOf(*Not(And({Fixed(a), Fixed(b)})), 0), TruthOf(*Not(Fixed(andOf(a, b))), 0));
      EXPECT_EQ(TruthOf(*Not(Or({Fixed(a), Fixed(b)})), 0), TruthOf(*Not(Fixed(orOf(a, b))), 0));
    }
  }
}

TEST(Connectives, NotReadsAnyNodeAsATruthValue) {
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mOperand;
    int32_t mValue;
    bool mNull;
  };
  Case const cases[] = {
      {"5", Int(5), 0, false},
      {"0", Int(0), 1, false},
      {"NULL", Null(), 0, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_ENode> node = Not(c.mOperand);
    EXPECT_EQ(node->get_Long(0), c.mValue);
    EXPECT_EQ(node->get_IsNull(), c.mNull);
  }
}

TEST(Connectives, EvaluationStopsOnceTheResultIsDecided) {
  smart_ptr<I_ENode> refused(new RefusingNode());
  // The decisive operand first: the refusing one is never read.
  EXPECT_EQ(And({Fixed(kTruth_False), refused})->get_Long(0), 0);
  EXPECT_EQ(Or({Fixed(kTruth_True), refused})->get_Long(0), 1);
  EXPECT_THROW(And({Fixed(kTruth_True), refused})->get_Long(0), xMethodError);

  // UNKNOWN decides nothing: the next operand is read and may decide.
  smart_ptr<FixedPred> second = Fixed(kTruth_False);
  smart_ptr<I_ENode> both = And({Fixed(kTruth_Unknown), second});
  EXPECT_EQ(both->get_Long(0), 0);
  EXPECT_FALSE(both->get_IsNull()) << "UNKNOWN AND FALSE is FALSE";
  EXPECT_EQ(second->mCalls, 1);
  smart_ptr<FixedPred> later = Fixed(kTruth_True);
  smart_ptr<I_ENode> either = Or({Fixed(kTruth_Unknown), later, refused});
  EXPECT_EQ(either->get_Long(0), 1);
  EXPECT_FALSE(either->get_IsNull());
  EXPECT_EQ(later->mCalls, 1);

  // FALSE first: the UNKNOWN after it is not read.
  smart_ptr<FixedPred> unread = Fixed(kTruth_Unknown);
  smart_ptr<I_ENode> first = And({Fixed(kTruth_False), unread});
  EXPECT_EQ(first->get_Long(0), 0);
  EXPECT_FALSE(first->get_IsNull());
  EXPECT_EQ(unread->mCalls, 0);
}

TEST(Connectives, TheNullMarkIsThatOfTheLastEvaluation) {
  smart_ptr<FixedPred> operand = Fixed(kTruth_Unknown);
  smart_ptr<I_ENode> conjunction = And({Fixed(kTruth_True), operand});
  smart_ptr<I_ENode> disjunction = Or({Fixed(kTruth_False), operand});
  EXPECT_EQ(conjunction->get_Long(0), 0);
  EXPECT_TRUE(conjunction->get_IsNull());
  EXPECT_EQ(disjunction->get_Long(0), 0);
  EXPECT_TRUE(disjunction->get_IsNull());
  operand->mTruth = kTruth_True;
  EXPECT_EQ(conjunction->get_Long(0), 1);
  EXPECT_FALSE(conjunction->get_IsNull()) << "TRUE after an UNKNOWN record";
  EXPECT_EQ(disjunction->get_Long(0), 1);
  EXPECT_FALSE(disjunction->get_IsNull());
  operand->mTruth = kTruth_False;
  EXPECT_EQ(disjunction->get_Long(0), 0);
  EXPECT_FALSE(disjunction->get_IsNull());
}

TEST(Connectives, DescriptionsKindsAndMakers) {
  struct Case {
    char const* mClass;
    char const* mName;
    uint16_t mMin;
    uint16_t mMax;
    char const* mParams;
    char const* mHelp;
    PredicateKind mKind;
  };
  Case const cases[] = {
      {"ENode_Pred_Not", "NOT", 1, 1, "arg1", "Predicate 'NOT'", kPred_Not},
      {"ENode_Pred_And", "AND", 2, kUnlimitedArgs, "arg1, arg2 [, ... , argN]", "", kPred_And},
      {"ENode_Pred_Or", "Or", 2, kUnlimitedArgs, "arg1, arg2 [, ... , argN]", "", kPred_Or},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mClass);
    ENodeMakeRequest request;
    request.mOperands = {Fixed(kTruth_True), Fixed(kTruth_False)};
    if (c.mMax == 1) request.mOperands.pop_back();
    smart_ptr<I_ENode> node = MakeENodeOfClass(c.mClass, std::move(request));
    auto* predicate = dynamic_cast<ENode_Pred*>(node.get());
    ASSERT_NE(predicate, nullptr);
    EXPECT_STREQ(predicate->get_DisplayName(), c.mName);
    EXPECT_EQ(predicate->get_Category(), kFuncCat_Predicates);
    EXPECT_EQ(predicate->get_ExpectedArgCountMin(), c.mMin);
    EXPECT_EQ(predicate->get_ExpectedArgCountMax(), c.mMax);
    EXPECT_EQ(Utf8(predicate->get_ArgsDescription()), c.mParams);
    EXPECT_EQ(Utf8(predicate->get_FuncDescription()), c.mHelp);
    EXPECT_EQ(predicate->GetPredicateKind(), c.mKind);
    EXPECT_EQ(predicate->get_ResultType(), I_ENode::kResult_INT);
    EXPECT_EQ(node->get_Long(0), c.mKind == kPred_Or ? 1 : 0);

    smart_ptr<I_ENode> copy = node->CloneENode();
    ASSERT_TRUE(copy);
    EXPECT_EQ(test::DynamicTypeOf(copy), test::DynamicTypeOf(node));
    EXPECT_EQ(copy->get_ArgCount(), node->get_ArgCount());
  }
  ENodeMakeRequest tooMany;
  tooMany.mOperands = {Fixed(kTruth_True), Fixed(kTruth_True)};
  try {
    MakeENodeOfClass("ENode_Pred_Not", std::move(tooMany));
    ADD_FAILURE() << "NOT over two operands";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_PARAMS_TOO_MUCH});
  }
  ENodeMakeRequest tooFew;
  tooFew.mOperands = {Fixed(kTruth_True)};
  try {
    MakeENodeOfClass("ENode_Pred_And", std::move(tooFew));
    ADD_FAILURE() << "AND over one operand";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_PARAMS_TOO_FEW});
  }
}

TEST(Connectives, TheCatalogueMakesNot) {
  EXPECT_NE(FindFuncClassMaker("ENode_Pred_Not"), nullptr);
  smart_ptr<FuncArguments> arguments(new FuncArguments);
  arguments->AddItem(Int(0));
  smart_ptr<I_FuncNode> node = MakeFuncByName(arguments, nullptr, "NOT");
  auto* made = dynamic_cast<ENode_Pred_Not*>(node.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->get_ArgCount(), 1u);
  EXPECT_EQ(made->get_Long(0), 1);
  EXPECT_EQ(Utf8(made->get_FuncDescription()), "Predicate 'NOT'");
}

// The IS test takes its NOT form as a NOT over the truth value, as the
// tree walker builds it.
TEST(Connectives, TheNotFormOfATruthTest) {
  TruthValue const values[] = {kTruth_True, kTruth_False, kTruth_Unknown};
  for (TruthValue tested : values) {
    for (TruthValue truth : values) {
      SCOPED_TRACE(std::string(Name(tested)) + " IS NOT " + Name(truth));
      ENodeMakeRequest value;
      value.mCode = static_cast<uint32_t>(truth);
      ENodeMakeRequest negated;
      negated.mOperands = {MakeENodeOfClass("ENode_Truth_Value", std::move(value))};
      ENodeMakeRequest test;
      test.mOperands = {Fixed(tested), MakeENodeOfClass("ENode_Pred_Not", std::move(negated))};
      smart_ptr<I_ENode> node = MakeENodeOfClass("ENode_Pred_Test", std::move(test));
      EXPECT_FALSE(node->Preprocess(nullptr));
      EXPECT_EQ(node->get_Long(0), tested == truth ? 0 : 1);
      EXPECT_FALSE(node->get_IsNull());
    }
  }
}

// ---- folding

// A kept operand that is neither constant nor a connective.
smart_ptr<FixedPred> Var(TruthValue truth = kTruth_True) {
  return Fixed(truth);
}

TEST(Connectives, ConstantOperandsFoldAway) {
  smart_ptr<I_ENode> x = Var();
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mNode;
    // The replacement: x itself, or an integer constant.
    bool mIsX;
    int64_t mConstant;
  };
  Case const cases[] = {
      {"TRUE AND x", And({Constant(kTruth_True), x}), true, 0},
      {"x AND FALSE", And({x, Constant(kTruth_False)}), false, 0},
      {"TRUE AND TRUE", And({Constant(kTruth_True), Constant(kTruth_True)}), false, 1},
      {"x OR TRUE", Or({x, Constant(kTruth_True)}), false, 1},
      {"FALSE OR FALSE", Or({Constant(kTruth_False), Constant(kTruth_False)}), false, 0},
      {"FALSE OR x", Or({Constant(kTruth_False), x}), true, 0},
      {"UNKNOWN AND FALSE", And({Constant(kTruth_Unknown), Constant(kTruth_False)}), false, 0},
      {"UNKNOWN OR TRUE", Or({Constant(kTruth_Unknown), Constant(kTruth_True)}), false, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_ENode> folded = c.mNode->Simplify();
    ASSERT_TRUE(folded);
    if (c.mIsX) {
      EXPECT_EQ(folded.get(), x.get());
      continue;
    }
    ASSERT_NE(dynamic_cast<ENode_Int*>(folded.get()), nullptr);
    EXPECT_EQ(folded->get_LLong(0), c.mConstant);
    EXPECT_FALSE(folded->get_IsNull());
  }
}

TEST(Connectives, AnUnknownConstantStaysWhereItStillDecidesUnderANot) {
  // NULL AND x is FALSE or UNKNOWN by x, never TRUE: NOT of it must still
  // tell them apart, so the constant cannot be dropped.
  smart_ptr<FixedPred> x = Var(kTruth_False);
  smart_ptr<I_ENode> conjunction = And({Null(), x});
  EXPECT_FALSE(conjunction->Simplify());
  EXPECT_EQ(conjunction->get_ArgCount(), 2u);
  smart_ptr<I_ENode> negated = Not(conjunction);
  EXPECT_EQ(TruthOf(*negated, 0), kTruth_True);
  x->mTruth = kTruth_True;
  EXPECT_EQ(TruthOf(*negated, 0), kTruth_Unknown);

  smart_ptr<I_ENode> disjunction = Or({Null(), x});
  EXPECT_FALSE(disjunction->Simplify());
  EXPECT_EQ(disjunction->get_ArgCount(), 2u);
}

TEST(Connectives, NestedConnectivesOfOneKindBecomeOneList) {
  smart_ptr<I_ENode> a = Var(), b = Var(), c = Var(), d = Var(), e = Var();
  smart_ptr<I_ENode> conjunction = And({a, And({b, c}), And({d, e})});
  EXPECT_FALSE(conjunction->Simplify()) << "the AND stays, flattened in place";
  std::vector<I_ENode*> operands;
  for (uint32_t i = 1; i <= conjunction->get_ArgCount(); ++i) operands.push_back(conjunction->get_Arg(i));
  EXPECT_EQ(operands, (std::vector<I_ENode*>{a.get(), b.get(), c.get(), d.get(), e.get()}));

  // At any depth, and not across kinds.
  smart_ptr<I_ENode> inner = Or({d, e});
  smart_ptr<I_ENode> deep = And({a, And({b, And({c, inner})})});
  EXPECT_FALSE(deep->Simplify());
  operands.clear();
  for (uint32_t i = 1; i <= deep->get_ArgCount(); ++i) operands.push_back(deep->get_Arg(i));
  EXPECT_EQ(operands, (std::vector<I_ENode*>{a.get(), b.get(), c.get(), inner.get()}));

  smart_ptr<I_ENode> disjunction = Or({Or({a, b}), c});
  EXPECT_FALSE(disjunction->Simplify());
  EXPECT_EQ(disjunction->get_ArgCount(), 3u);

  // A nested connective that folds to one operand leaves that operand.
  smart_ptr<I_ENode> collapsing = And({a, And({Constant(kTruth_True), b})});
  EXPECT_FALSE(collapsing->Simplify());
  EXPECT_EQ(collapsing->get_ArgCount(), 2u);
  EXPECT_EQ(collapsing->get_Arg(2), b.get());
}

}  // namespace
}  // namespace connectives_test
}  // namespace tqr
