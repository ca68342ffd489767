#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

TLS_SimpleType_Var<bool> gIsGlobalLockTaken(false);
TLS_SimpleType_Var<bool> gIsThisDiagnoseMTThread(false);
TLS_SimpleType_Var<bool> gIsThisZKernelThread(false);
TLS_SimpleType_Var<bool> gIsThisZServerThread(false);

void StGlobalEngineLock::TakeUnlessDiagnoseWorker() {
  if (gIsThisDiagnoseMTThread.Get()) return;
  Thread_Mutex_Win* lock = &GetGlobalEngineLock();
  lock->lock();
  mLock = lock;
  mFlag->Set(true);
}

}  // namespace tqr
