// The global engine lock guard and the per-thread flags around it. A guard
// takes the engine lock only when the thread does not hold it through an
// outer guard already and is not a diagnose worker (those run unlocked).
#pragma once

#include "zshared/foundation/locks/global_locks.h"
#include "zshared/foundation/locks/tls_var.h"

namespace tqr {

// Whether this thread holds the engine lock. Guards read it a hundred times
// and more in a statement, most of them nested in an outer one, so it lives
// in the thread's static storage, one load away, instead of behind a key.
extern constinit thread_local bool tEngineLockTaken __attribute__((tls_model("initial-exec")));

// The flag, read and written as the other per-thread flags are.
class EngineLockFlag {
 public:
  bool Get() const { return tEngineLockTaken; }
  void Set(bool taken) { tEngineLockTaken = taken; }
  operator bool() const { return Get(); }
};

// Whether this thread is a diagnose worker, which runs without the engine
// lock: every guard that may take the lock asks, so it is one load away too.
extern constinit thread_local bool tIsDiagnoseWorker __attribute__((tls_model("initial-exec")));

class DiagnoseWorkerFlag {
 public:
  bool Get() const { return tIsDiagnoseWorker; }
  void Set(bool worker) { tIsDiagnoseWorker = worker; }
  DiagnoseWorkerFlag& operator=(bool worker) {
    Set(worker);
    return *this;
  }
  operator bool() const { return Get(); }
};

extern EngineLockFlag gIsGlobalLockTaken;
extern DiagnoseWorkerFlag gIsThisDiagnoseMTThread;
extern TLS_SimpleType_Var<bool> gIsThisZKernelThread;
extern TLS_SimpleType_Var<bool> gIsThisZServerThread;

class StGlobalEngineLock {
 public:
  // The engine lock, unless this thread is a diagnose worker. Most guards are
  // nested in an outer one: the thread's flag is read first, and the lock and
  // the diagnose mark only by a guard that may take it. The nested case is
  // inline and the taking one out of line, so that the dozens of inner guards
  // per record stay a load and a compare each; forced inline, since the
  // compiler left the guard itself out of line in the large units, a call for
  // every nested guard. The taker hands back what it took: no guard's address
  // escapes, so that each stays in a register instead of on the stack.
  [[gnu::always_inline]] StGlobalEngineLock() {
    if (!tEngineLockTaken) mLock = TakeUnlessDiagnoseWorker();
  }
  [[gnu::always_inline]] ~StGlobalEngineLock() {
    if (!mLock) return;
    tEngineLockTaken = false;
    mLock->unlock();
  }
  StGlobalEngineLock(StGlobalEngineLock const&) = delete;
  StGlobalEngineLock& operator=(StGlobalEngineLock const&) = delete;

  bool owns_lock() const { return mLock != nullptr; }

 private:
  // The engine lock, taken, with the thread's flag set; null on a diagnose
  // worker.
  static EngineMutex* TakeUnlessDiagnoseWorker();

  EngineMutex* mLock = nullptr;
};

}  // namespace tqr
