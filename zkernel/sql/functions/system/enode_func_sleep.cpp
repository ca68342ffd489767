#include "zkernel/sql/functions/system/enode_func_sleep.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

void WaitOnSteadyClock(std::chrono::seconds step) {
  std::this_thread::sleep_until(std::chrono::steady_clock::now() + step);
}

std::atomic<SleepPermissionCheck> gPermissionCheck{nullptr};
std::atomic<SleepStepWaiter> gStepWaiter{nullptr};

bool MaySleep() {
  ClientContext const* context = GetClientContext();
  if (context->ClientHandler == nullptr) return true;
  SleepPermissionCheck const check = gPermissionCheck.load();
  return check != nullptr && check(*context->ClientHandler);
}

}  // namespace

SleepPermissionCheck SetSleepPermissionCheck(SleepPermissionCheck check) {
  return gPermissionCheck.exchange(check);
}

SleepStepWaiter SetSleepStepWaiter(SleepStepWaiter waiter) {
  return gStepWaiter.exchange(waiter);
}

ENode_Func_Sleep::ENode_Func_Sleep() {
  put_Description(DescribeBuiltinClass("ENode_Func_Sleep"));
}

ENode_Func_Sleep::ENode_Func_Sleep(ENode_Func_Sleep const& other) : I_Unknown(other), ENode_Func_Int(other) {}

smart_ptr<I_ENode> ENode_Func_Sleep::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  ReadSeconds();
  return nullptr;
}

void ENode_Func_Sleep::ReadSeconds() {
  CheckArgCount(mArgCount);
  I_ENode* const argument = get_Arg(1);
  if (argument->get_Stability() != kStability_Constant)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not-constant argument for Sleep()");
  mSeconds = argument->get_LLong(0);
  mSecondsNull = argument->get_IsNull();
  mPrepared = true;
}

int64_t ENode_Func_Sleep::get_LLong(uint32_t) {
  if (!mPrepared) ReadSeconds();
  if (mSecondsNull) return Null(int64_t{0});
  mIsNull = false;
  if (mDone) return 0;
  // Set first: a cancelled sleep has run too.
  mDone = true;
  if (!MaySleep()) return 0;
  // A negative time sleeps not at all.
  int64_t left = std::clamp<int64_t>(mSeconds, 0, kMaxSeconds);
  SleepStepWaiter const installed = gStepWaiter.load();
  SleepStepWaiter const wait = installed ? installed : &WaitOnSteadyClock;
  CheckCancellation();
  while (left > 0) {
    int64_t const step = std::min(left, kStepSeconds);
    wait(std::chrono::seconds(step));
    left -= step;
    CheckCancellation();
  }
  return 1;
}

}  // namespace tqr
