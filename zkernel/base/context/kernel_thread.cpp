#include "zkernel/base/context/kernel_thread.h"

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

void KernelThreadInitEx() {
  gIsThisZKernelThread.Set(true);
  gTunesMode.CopyGlobalToThread();
  gReportsMode.CopyGlobalToThread();
}

void KernelThreadShutDownEx() {
  DestroyCurrentClientContext();
  gTunesMode.FreeThreadCopy();
  gReportsMode.FreeThreadCopy();
  gIsThisZKernelThread.Set(false);
}

void KernelThreadSynchGTLSVars() {
  gTunesMode.CopyGlobalToThread();
  gReportsMode.CopyGlobalToThread();
}

}  // namespace tqr
