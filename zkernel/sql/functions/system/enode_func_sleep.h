// SLEEP(seconds), for debugging: blocks the statement's thread once per node
// (the first evaluation sleeps and answers 1, later ones answer 0), for at
// most ten minutes, in steps of at most five seconds between which a cancel
// request ends it with the cancellation error. A client of the server sleeps
// only when the installed administrator check allows its handler; without a
// check no client does. A local call always may.
#pragma once

#include <chrono>
#include <cstdint>

#include "zkernel/sql/functions/base/result_bases.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class I_ClientHandler;

// Whether the connection's user may make the server's thread sleep.
using SleepPermissionCheck = bool (*)(I_ClientHandler& handler);
// Installs the check (null: no client may) and answers the one it replaces.
SleepPermissionCheck SetSleepPermissionCheck(SleepPermissionCheck check);

// Waits one step; the steady clock's wait unless a test installs another.
using SleepStepWaiter = void (*)(std::chrono::seconds step);
// Installs the waiter (null: the steady clock's) and answers the one it replaces.
SleepStepWaiter SetSleepStepWaiter(SleepStepWaiter waiter);

class ENode_Func_Sleep final : public ENode_Func_Int {
 public:
  static constexpr int64_t kMaxSeconds = 600;
  static constexpr int64_t kStepSeconds = 5;

  ENode_Func_Sleep();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Sleep(*this)); }

  // The argument must be constant (xFeatureError otherwise); it is read once.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // 1 after sleeping, 0 when the node ran already or the client may not
  // sleep; NULL for a NULL argument. xInterruptError ERR_INTERRUPT_QUERY when
  // the call is cancelled.
  int64_t get_LLong(uint32_t record) override;

  int64_t get_Seconds() const { return mSeconds; }

 private:
  // A copy has not run and reads its argument again at preprocessing.
  ENode_Func_Sleep(ENode_Func_Sleep const& other);

  // The constant check and the one reading of the argument; an evaluation
  // before preprocessing does them itself.
  void ReadSeconds();

  bool mDone = false;
  bool mPrepared = false;
  bool mSecondsNull = false;
  int64_t mSeconds = 0;
};

}  // namespace tqr
