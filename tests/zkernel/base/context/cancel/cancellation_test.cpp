#include "zkernel/base/context/cancellation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/kernel_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace tqr {
namespace {

using CancellationState::LocalRequest;
using CancellationState::RemoteRequest;

constexpr auto kPatience = std::chrono::seconds(20);

// Whether the check throws the cancellation error; any other error fails.
bool CheckThrows() {
  try {
    CheckCancellation();
    return false;
  } catch (xInterruptError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INTERRUPT_QUERY);
    return true;
  }
}

// A program that allows its own SQL to be cancelled (as the tools mark
// themselves); each test may change that and gets it back.
class Cancellation : public ::testing::Test {
 protected:
  void SetUp() override { zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(1)); }
  void TearDown() override {
    zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
    EXPECT_EQ(GetCurrentCancellationNode(), nullptr);
  }
};

TEST_F(Cancellation, ARequestBeforeTheCallIsLost) {
  LocalRequest request;
  EXPECT_FALSE(request.RequestCancel());
  EXPECT_EQ(request.get_State(), LocalRequest::kIdle);
  StCancellationScope scope(request);
  CancellationScopeNode node(scope);
  EXPECT_EQ(request.get_State(), LocalRequest::kRunning);
  EXPECT_FALSE(CheckThrows());
}

TEST_F(Cancellation, AnotherThreadStopsALongCallAtItsNextCheck) {
  LocalRequest request;
  std::thread canceller([&request] {
    auto const deadline = std::chrono::steady_clock::now() + kPatience;
    while (!request.RequestCancel() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  });
  bool stopped = false;
  {
    StCancellationScope scope(request);
    CancellationScopeNode node(scope);
    auto const deadline = std::chrono::steady_clock::now() + kPatience;
    while (!stopped && std::chrono::steady_clock::now() < deadline) stopped = CheckThrows();
  }
  canceller.join();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(request.get_State(), LocalRequest::kIdle);
}

TEST_F(Cancellation, NestedCallsShareTheOutermostRequest) {
  LocalRequest request;
  {
    StCancellationScope outer(request);
    {
      LocalRequest other;
      StCancellationScope inner(other);
      EXPECT_EQ(inner.get_LocalRequest(), &request);
      EXPECT_EQ(inner.get_CountersInUse(), outer.get_CountersInUse());
    }
    EXPECT_EQ(request.get_State(), LocalRequest::kRunning);
  }
  EXPECT_EQ(request.get_State(), LocalRequest::kIdle);
}

// Sessions on two threads run calls of one database: each opens its scope
// before it waits for the engine lock, so their calls overlap.
TEST_F(Cancellation, ACallEndingBesideAnotherLeavesItCancellable) {
  LocalRequest request;
  StCancellationScope scope(request);
  std::thread([&request] { StCancellationScope other(request); }).join();
  EXPECT_EQ(request.get_State(), LocalRequest::kRunning);
  CancellationScopeNode node(scope);
  EXPECT_TRUE(request.RequestCancel());
  EXPECT_TRUE(CheckThrows());
}

TEST_F(Cancellation, ARequestReachesTheCallsThatRanWhenItCame) {
  LocalRequest request;
  StCancellationScope scope(request);
  ASSERT_TRUE(request.RequestCancel());
  bool laterThrew = true;
  std::thread([&] {
    StCancellationScope later(request);
    CancellationScopeNode node(later);
    laterThrew = CheckThrows();
  }).join();
  EXPECT_FALSE(laterThrew) << "a call begun after the request";
  CancellationScopeNode node(scope);
  EXPECT_TRUE(CheckThrows());
}

TEST_F(Cancellation, ALocalCallOfAnUnmarkedProgramIsNeverCancelled) {
  zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
  LocalRequest request;
  StCancellationScope scope(request);
  CancellationScopeNode node(scope);
  EXPECT_FALSE(scope.get_IsParticipating());
  EXPECT_FALSE(request.RequestCancel());
  EXPECT_FALSE(CheckThrows());
}

TEST_F(Cancellation, AClientsCallIsCancellableWithoutMarking) {
  zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
  RemoteRequest remote;
  StRemoteCancellationStateChanger changer(&remote);
  LocalRequest request;
  StCancellationScope scope(request);
  CancellationScopeNode node(scope);
  EXPECT_FALSE(CheckThrows());
  remote.RequestCancel();
  EXPECT_TRUE(CheckThrows());
  EXPECT_TRUE(CheckThrows()) << "a remote request stays requested";
}

TEST_F(Cancellation, ACancelDuringATriggerBodyTakesEffectAfterIt) {
  LocalRequest request;
  StCancellationScope scope(request);
  CancellationScopeNode node(scope);
  {
    StCancellationSuppressor trigger;
    ASSERT_TRUE(request.RequestCancel());
    EXPECT_FALSE(CheckThrows());
  }
  EXPECT_TRUE(CheckThrows());
}

TEST_F(Cancellation, ThePeriodicCheckLooksOnEvery1024thCall) {
  LocalRequest request;
  StCancellationScope scope(request);
  CancellationScopeNode node(scope);
  ASSERT_TRUE(request.RequestCancel());
  int calls = 0;
  try {
    for (; calls < 3000; ++calls) CheckCancellationPeriodically();
  } catch (xInterruptError const&) {
    ++calls;
  }
  EXPECT_EQ(calls, 1024);
}

TEST_F(Cancellation, WithoutACurrentCallNothingIsChecked) {
  EXPECT_FALSE(CheckThrows());
  for (int i = 0; i < 2048; ++i) CheckCancellationPeriodically();
}

}  // namespace
}  // namespace tqr
