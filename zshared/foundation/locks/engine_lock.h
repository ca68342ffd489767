// The global engine lock guard and the per-thread flags around it. A guard
// takes the engine lock only when the thread does not hold it through an
// outer guard already and is not a diagnose worker (those run unlocked).
#pragma once

#include "zshared/foundation/locks/global_locks.h"
#include "zshared/foundation/locks/tls_var.h"

namespace tqr {

extern TLS_SimpleType_Var<bool> gIsGlobalLockTaken;
extern TLS_SimpleType_Var<bool> gIsThisDiagnoseMTThread;
extern TLS_SimpleType_Var<bool> gIsThisZKernelThread;
extern TLS_SimpleType_Var<bool> gIsThisZServerThread;

class StGlobalEngineLock {
 public:
  StGlobalEngineLock(bool take, TLS_SimpleType_Var<bool>* flag, Thread_Mutex_Win* lock)
      : flag_(flag) {
    if (!take || flag_->Get()) return;
    lock->lock();
    lock_ = lock;
    flag_->Set(true);
  }
  // The usual form: the engine lock, unless this thread is a diagnose worker.
  StGlobalEngineLock()
      : StGlobalEngineLock(!gIsThisDiagnoseMTThread.Get(), &gIsGlobalLockTaken, &GetGlobalEngineLock()) {}
  ~StGlobalEngineLock() {
    if (!lock_) return;
    flag_->Set(false);
    lock_->unlock();
  }
  StGlobalEngineLock(StGlobalEngineLock const&) = delete;
  StGlobalEngineLock& operator=(StGlobalEngineLock const&) = delete;

  bool owns_lock() const { return lock_ != nullptr; }

 private:
  Thread_Mutex_Win* lock_ = nullptr;
  TLS_SimpleType_Var<bool>* flag_;
};

}  // namespace tqr
