#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

constinit thread_local bool tEngineLockTaken __attribute__((tls_model("initial-exec"))) = false;
constinit thread_local bool tIsDiagnoseWorker __attribute__((tls_model("initial-exec"))) = false;
EngineLockFlag gIsGlobalLockTaken;
DiagnoseWorkerFlag gIsThisDiagnoseMTThread;
TLS_SimpleType_Var<bool> gIsThisZKernelThread(false);
TLS_SimpleType_Var<bool> gIsThisZServerThread(false);

EngineMutex* StGlobalEngineLock::TakeUnlessDiagnoseWorker() {
  if (tIsDiagnoseWorker) return nullptr;
  gEngineMutex.lock();
  tEngineLockTaken = true;
  return &gEngineMutex;
}

}  // namespace tqr
