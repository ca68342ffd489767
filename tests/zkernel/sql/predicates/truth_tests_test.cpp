// The truth-value constants, IS [NOT] TRUE/FALSE/UNKNOWN, and the predicates
// that stand for an expression.
#include "zkernel/sql/predicates/truth_tests.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "test_predicates.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace truth_tests_test {
namespace {

using test::FixedPred;
using test::NotPred;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

std::string Printed(I_Node& node) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  node.Print(*stream);
  return Utf8(text);
}

smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}

char const* Name(TruthValue truth) {
  return truth == kTruth_True ? "TRUE" : truth == kTruth_False ? "FALSE" : "UNKNOWN";
}

TEST(TruthTests, TheTruthValueConstants) {
  struct Case {
    TruthValue mTruth;
    int32_t mLong;
    bool mNull;
  };
  Case const cases[] = {{kTruth_True, 1, false}, {kTruth_False, 0, false}, {kTruth_Unknown, 0, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(Name(c.mTruth));
    smart_ptr<ENode_Truth_Value> constant(new ENode_Truth_Value(c.mTruth));
    EXPECT_EQ(constant->get_Long(0), c.mLong);
    EXPECT_EQ(constant->get_IsNull(), c.mNull);
    EXPECT_EQ(constant->get_Stability(), kStability_Constant);
    EXPECT_STREQ(constant->get_DisplayName(), "truth_value");
    EXPECT_EQ(constant->get_ExpectedArgCountMax(), 0u);
    smart_ptr<I_ENode> copy = constant->CloneENode();
    auto* typed = dynamic_cast<ENode_Truth_Value*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->get_Truth(), c.mTruth);
  }
}

smart_ptr<ENode_Pred_Test> IsTest(TruthValue left, bool negated, TruthValue right) {
  smart_ptr<ENode_Pred> truth(new ENode_Truth_Value(right));
  if (negated) truth = new NotPred(truth);
  return smart_ptr<ENode_Pred_Test>(new ENode_Pred_Test(new FixedPred(left), truth));
}

TEST(TruthTests, AnIsTestFollowsItsTableAndIsNeverUnknown) {
  TruthValue const lefts[] = {kTruth_True, kTruth_False, kTruth_Unknown};
  struct Row {
    bool mNegated;
    TruthValue mRight;
    int32_t mResults[3];  // for a TRUE, FALSE, UNKNOWN left side
  };
  Row const rows[] = {
      {false, kTruth_True, {1, 0, 0}}, {false, kTruth_False, {0, 1, 0}}, {false, kTruth_Unknown, {0, 0, 1}},
      {true, kTruth_True, {0, 1, 1}},  {true, kTruth_False, {1, 0, 1}},  {true, kTruth_Unknown, {1, 1, 0}},
  };
  for (Row const& row : rows) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(Name(lefts[i])) + " IS " + (row.mNegated ? "NOT " : "") + Name(row.mRight));
      smart_ptr<ENode_Pred_Test> test = IsTest(lefts[i], row.mNegated, row.mRight);
      EXPECT_FALSE(test->Preprocess(nullptr));
      EXPECT_EQ(test->get_Long(0), row.mResults[i]);
      EXPECT_FALSE(test->get_IsNull());
      EXPECT_EQ(TruthOf(*test, 0), row.mResults[i] ? kTruth_True : kTruth_False);
    }
  }
}

TEST(TruthTests, AConstantRightSideIsEvaluatedOnceAtPreprocessing) {
  smart_ptr<FixedPred> left(new FixedPred(kTruth_True));
  smart_ptr<FixedPred> constant(new FixedPred(kTruth_True, kStability_Constant));
  smart_ptr<ENode_Pred_Test> test(new ENode_Pred_Test(left, constant));
  test->Preprocess(nullptr);
  EXPECT_EQ(constant->mCalls, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(test->get_Long(0), 1);
  EXPECT_EQ(constant->mCalls, 1);
  EXPECT_EQ(left->mCalls, 3);

  smart_ptr<FixedPred> varying(new FixedPred(kTruth_True));
  smart_ptr<ENode_Pred_Test> other(new ENode_Pred_Test(new FixedPred(kTruth_True), varying));
  other->Preprocess(nullptr);
  other->get_Long(0);
  varying->mTruth = kTruth_False;
  EXPECT_EQ(other->get_Long(0), 0) << "a varying right side is read every time";
  EXPECT_EQ(varying->mCalls, 2);
}

TEST(TruthTests, AnIsTestAnswersFromBothOperands) {
  smart_ptr<FixedPred> left(new FixedPred(kTruth_True, kStability_PerRecord));
  smart_ptr<ENode_Pred_Test> test(new ENode_Pred_Test(left, new ENode_Truth_Value(kTruth_False)));
  EXPECT_EQ(test->get_Stability(), kStability_PerRecord);
  left->mStability = kStability_PerEvaluation;
  EXPECT_EQ(test->get_Stability(), kStability_PerEvaluation);
  EXPECT_STREQ(test->get_DisplayName(), "IS");
  EXPECT_EQ(test->get_ArgCount(), 0u) << "the operands are no arguments";
  EXPECT_EQ(Printed(*test),
            "IS {join_index = (Kind::NoTable) 0}\n"
            "\tPREDICATE {join_index = (Kind::NoTable) 0}\n"
            "\ttruth_value {join_index = (Kind::NoTable) 0}\n");
}

TEST(TruthTests, AnIsTestHandsTheTreesNotificationsToBothOperands) {
  smart_ptr<FixedPred> left(new FixedPred(kTruth_True));
  smart_ptr<FixedPred> right(new FixedPred(kTruth_False));
  smart_ptr<ENode_Pred_Test> test(new ENode_Pred_Test(left, right));
  uint32_t const row[] = {4, 5};
  test->BindJoinRow(row);
  test->Reset();
  EXPECT_EQ(left->mBoundRows, 2);
  EXPECT_EQ(right->mBoundRows, 2);
  EXPECT_EQ(left->mResets, 1);
  EXPECT_EQ(right->mResets, 1);
}

TEST(TruthTests, AnIsTestClonesItsOperands) {
  smart_ptr<ENode_Pred_Test> test = IsTest(kTruth_Unknown, true, kTruth_Unknown);
  test->Preprocess(nullptr);
  smart_ptr<I_ENode> copy = test->CloneENode();
  auto* typed = dynamic_cast<ENode_Pred_Test*>(copy.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_NE(typed->get_Left(), test->get_Left());
  EXPECT_NE(typed->get_Right(), test->get_Right());
  EXPECT_NE(dynamic_cast<NotPred*>(typed->get_Right()), nullptr);
  EXPECT_EQ(typed->get_Long(0), 0) << "the copy keeps the NOT form: UNKNOWN IS NOT UNKNOWN";
}

TEST(TruthTests, TheTruthOfAnExpressionAsAPredicate) {
  smart_ptr<I_ENode> null(new ENode_Int(3));
  null->SetNull();
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mExpression;
    int32_t mLong;
    bool mNull;
  };
  std::vector<Case> const cases{
      {"NULL", null, 0, true},
      {"0", Int(0), 0, false},
      {"7", Int(7), 1, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Pred_TruthValue> truth(new ENode_Pred_TruthValue(c.mExpression));
    EXPECT_EQ(truth->get_Long(0), c.mLong);
    EXPECT_EQ(truth->get_IsNull(), c.mNull);
    EXPECT_EQ(truth->GetPredicateKind(), kPred_TruthValue);
    EXPECT_STREQ(truth->get_DisplayName(), "TruthValue");
    EXPECT_EQ(Utf8(truth->get_FuncDescription()), "Predicate 'TruthValue'");

    smart_ptr<ENode_Pred_Expr> expr(new ENode_Pred_Expr(c.mExpression));
    EXPECT_EQ(expr->get_Long(0), c.mExpression->get_Long(0));
    EXPECT_EQ(expr->get_IsNull(), c.mNull);
  }
}

TEST(TruthTests, FoldingAnExpressionPredicateYieldsTheExpression) {
  smart_ptr<I_ENode> expression = Int(4);
  smart_ptr<ENode_Pred_Expr> expr(new ENode_Pred_Expr(expression));
  EXPECT_EQ(expr->Simplify().get(), expression.get());
  EXPECT_EQ(expr->GetPredicateKind(), kPred_None);
  EXPECT_EQ(expr->get_ExpectedArgCountMin(), 1u);
  EXPECT_EQ(expr->get_ExpectedArgCountMax(), 1u);
}

TEST(TruthTests, TheBuildersMakeTheExpressionPredicate) {
  smart_ptr<I_ENode> made = MakePredExpr(Int(9));
  auto* expr = dynamic_cast<ENode_Pred_Expr*>(made.get());
  ASSERT_NE(expr, nullptr);
  EXPECT_STREQ(expr->get_DisplayName(), "Pred_Expr");
  EXPECT_EQ(expr->get_Category(), kFuncCat_Predicates);
  EXPECT_EQ(expr->get_Long(0), 9);

  ENodeMakeRequest two;
  two.mOperands = {Int(1), Int(2)};
  try {
    MakeENodeOfClass("ENode_Pred_Expr", std::move(two));
    ADD_FAILURE() << "two operands were taken";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_METHOD_PARAMS_TOO_MUCH);
  }
}

smart_ptr<I_ENode> Make(char const* className, std::vector<smart_ptr<I_ENode>> operands, uint32_t code = 0) {
  ENodeMakeRequest request;
  request.mOperands = std::move(operands);
  request.mCode = code;
  return MakeENodeOfClass(className, std::move(request));
}

TEST(TruthTests, TheWalkerMakesTheTestsByClassName) {
  smart_ptr<I_ENode> unknown = Make("ENode_Truth_Value", {}, kTruth_Unknown);
  ASSERT_NE(dynamic_cast<ENode_Truth_Value*>(unknown.get()), nullptr);
  EXPECT_EQ(TruthOf(*unknown, 0), kTruth_Unknown);

  // 0 IS NOT UNKNOWN, the tested operand a plain expression.
  smart_ptr<I_ENode> test = Make("ENode_Pred_Test", {Int(0), smart_ptr<I_ENode>(new NotPred(unknown))});
  auto* typed = dynamic_cast<ENode_Pred_Test*>(test.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_NE(dynamic_cast<ENode_Pred_Expr*>(typed->get_Left()), nullptr);
  test->Preprocess(nullptr);
  EXPECT_EQ(test->get_Long(0), 1);

  smart_ptr<I_ENode> truth = Make("ENode_Pred_TruthValue", {Int(5)});
  ASSERT_NE(dynamic_cast<ENode_Pred_TruthValue*>(truth.get()), nullptr);
  EXPECT_EQ(truth->get_Long(0), 1);

  struct Refused {
    char const* mName;
    std::function<void()> mMake;
    uint32_t mCode;
  };
  std::vector<Refused> const refusals{
      {"a truth code of 3", [] { Make("ENode_Truth_Value", {}, 3); }, ERR_METHOD_WRONG_PARAM_VALUE},
      {"a truth value with an operand", [] { Make("ENode_Truth_Value", {Int(1)}, 1); },
       ERR_METHOD_PARAMS_TOO_MUCH},
      {"a test of one operand", [] { Make("ENode_Pred_Test", {Int(1)}); }, ERR_METHOD_PARAMS_TOO_FEW},
      {"a truth of two expressions",
       [] {
         Make("ENode_Pred_TruthValue", {Int(1), Int(2)});
       },
       ERR_METHOD_PARAMS_TOO_MUCH},
  };
  for (Refused const& r : refusals) {
    SCOPED_TRACE(r.mName);
    uint32_t code = 0;
    try {
      r.mMake();
    } catch (xMethodError const& error) {
      code = error.get_ErrorCode();
    }
    EXPECT_EQ(code, r.mCode);
  }
}

}  // namespace
}  // namespace truth_tests_test
}  // namespace tqr
