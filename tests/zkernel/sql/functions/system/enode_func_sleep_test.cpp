// SLEEP: its constant argument, the ten-minute cap and the five-second steps
// (counted by an installed step waiter, so nothing here waits), sleeping once
// per node, the client's permission, and cancellation between steps.
#include "zkernel/sql/functions/system/enode_func_sleep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/client_handler_stub.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/functions/base/test_functions.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace tqr {
namespace enode_func_sleep_test {
namespace {

std::vector<int64_t> gSteps;
CancellationState::LocalRequest* gCancelAfterFirstStep = nullptr;

void RecordStep(std::chrono::seconds step) {
  gSteps.push_back(step.count());
  if (gCancelAfterFirstStep) gCancelAfterFirstStep->RequestCancel();
}

class FakeHandler final : public test::ClientHandlerStub {
 public:
  bool mAdministrator = false;
};

class Sleep : public ::testing::Test {
 protected:
  void SetUp() override {
    gSteps.clear();
    gCancelAfterFirstStep = nullptr;
    mPreviousWaiter = SetSleepStepWaiter(&RecordStep);
    mPreviousCheck = SetSleepPermissionCheck(nullptr);
    zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(1));
  }
  void TearDown() override {
    zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
    GetClientContext()->ClientHandler = nullptr;
    SetSleepStepWaiter(mPreviousWaiter);
    SetSleepPermissionCheck(mPreviousCheck);
  }

  static smart_ptr<ENode_Func_Sleep> SleepOf(smart_ptr<I_ENode> seconds) {
    smart_ptr<ENode_Func_Sleep> node(new ENode_Func_Sleep());
    node->AddArgument(std::move(seconds));
    node->Preprocess_alg(nullptr);
    return node;
  }
  static smart_ptr<I_ENode> Seconds(int64_t seconds) { return smart_ptr<I_ENode>(new ENode_Int(seconds)); }

  SleepStepWaiter mPreviousWaiter = nullptr;
  SleepPermissionCheck mPreviousCheck = nullptr;
};

TEST_F(Sleep, ItSleepsInStepsOfFiveSecondsAtMostTenMinutesOncePerNode) {
  struct Case {
    char const* mName;
    int64_t mSeconds;
    std::vector<int64_t> mSteps;
  };
  std::vector<int64_t> const capped(120, 5);
  Case const cases[] = {
      {"12 seconds", 12, {5, 5, 2}}, {"5 seconds", 5, {5}},       {"1 second", 1, {1}},
      {"0 seconds", 0, {}},          {"a negative time", -3, {}}, {"5000 seconds, cut to 600", 5000, capped},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    gSteps.clear();
    smart_ptr<ENode_Func_Sleep> node = SleepOf(Seconds(c.mSeconds));
    EXPECT_EQ(node->get_LLong(0), 1);
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_EQ(gSteps, c.mSteps);
    gSteps.clear();
    // Every later row of the statement: no sleep.
    EXPECT_EQ(node->get_Long(0), 0);
    EXPECT_EQ(node->get_LLong(7), 0);
    EXPECT_TRUE(gSteps.empty());
  }
}

TEST_F(Sleep, ACopyHasNotSleptYet) {
  smart_ptr<ENode_Func_Sleep> node = SleepOf(Seconds(2));
  EXPECT_EQ(node->get_LLong(0), 1);
  smart_ptr<I_Node> made = node->Clone();
  auto* copy = dynamic_cast<ENode_Func_Sleep*>(made.get());
  ASSERT_NE(copy, nullptr);
  gSteps.clear();
  EXPECT_EQ(copy->get_LLong(0), 1);
  EXPECT_EQ(gSteps, std::vector<int64_t>{2});
}

TEST_F(Sleep, TheArgumentMustBeConstantAndANullOneGivesNull) {
  smart_ptr<ENode_Func_Sleep> varying(new ENode_Func_Sleep());
  varying->AddArgument(smart_ptr<I_ENode>(test::Leaf("seconds").get()));
  try {
    varying->Preprocess_alg(nullptr);
    FAIL() << "a varying argument was taken";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
    EXPECT_EQ(error.get_Param(1), String(u"Not-constant argument for Sleep()"));
  }
  smart_ptr<ENode_Func_Sleep> none = SleepOf(smart_ptr<I_ENode>(new ENode_Null()));
  EXPECT_EQ(none->get_LLong(0), 0);
  EXPECT_TRUE(none->get_IsNull());
  EXPECT_TRUE(gSteps.empty());
  smart_ptr<ENode_Func_Sleep> noArgument(new ENode_Func_Sleep());
  EXPECT_EQ(test::ErrorOf([&] { noArgument->Preprocess_alg(nullptr); }), uint32_t{ERR_METHOD_PARAMS_TOO_FEW});
}

TEST_F(Sleep, ACancelRequestEndsTheSleepAtTheNextStep) {
  CancellationState::LocalRequest request;
  smart_ptr<ENode_Func_Sleep> node = SleepOf(Seconds(20));
  uint32_t code = 0;
  {
    StCancellationScope scope(request);
    CancellationScopeNode current(scope);
    gCancelAfterFirstStep = &request;
    code = test::ErrorOf([&] { node->get_LLong(0); });
  }
  gCancelAfterFirstStep = nullptr;
  EXPECT_EQ(code, uint32_t{ERR_INTERRUPT_QUERY});
  EXPECT_EQ(gSteps, std::vector<int64_t>{5}) << "ended after the first step, not after four";
  EXPECT_EQ(node->get_LLong(0), 0) << "a cancelled sleep has run";
}

TEST_F(Sleep, AServerClientSleepsOnlyWhenTheCheckAllowsIt) {
  FakeHandler handler;
  GetClientContext()->ClientHandler = &handler;
  smart_ptr<ENode_Func_Sleep> unchecked = SleepOf(Seconds(3));
  EXPECT_EQ(unchecked->get_LLong(0), 0) << "without an administrator check no client sleeps";
  EXPECT_TRUE(gSteps.empty());

  SetSleepPermissionCheck(
      [](I_ClientHandler& client) { return static_cast<FakeHandler&>(client).mAdministrator; });
  smart_ptr<ENode_Func_Sleep> refused = SleepOf(Seconds(3));
  EXPECT_EQ(refused->get_LLong(0), 0);
  EXPECT_TRUE(gSteps.empty());
  handler.mAdministrator = true;
  smart_ptr<ENode_Func_Sleep> allowed = SleepOf(Seconds(3));
  EXPECT_EQ(allowed->get_LLong(0), 1);
  EXPECT_EQ(gSteps, std::vector<int64_t>{3});
}

TEST_F(Sleep, TheCatalogueMakesIt) {
  smart_ptr<FuncArguments> arguments(new FuncArguments(1));
  arguments->AddItem(Seconds(1));
  smart_ptr<I_FuncNode> made = MakeFuncByName(arguments, nullptr, "sleep");
  auto* node = dynamic_cast<ENode_Func_Sleep*>(made.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(node->get_Category(), kFuncCat_Service);
  EXPECT_EQ(node->Preprocess_alg(nullptr), nullptr);
  EXPECT_EQ(node->get_Seconds(), 1);
  EXPECT_EQ(node->get_LLong(0), 1);
}

}  // namespace
}  // namespace enode_func_sleep_test
}  // namespace tqr
