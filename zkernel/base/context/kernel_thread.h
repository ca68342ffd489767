// The kernel's per-thread start, end and job hooks, which the kernel start
// installs into the foundation library: the first ZarquineThreadInit of a
// thread, its last ZarquineThreadShutDown, and every job of a pool worker.
#pragma once

namespace tqr {

// Marks the thread as a kernel thread and gives it its own tunes and reports
// modes from the global ones; its warnings mode reads 0 until it sets one.
void KernelThreadInitEx();
// Destroys the thread's client context, drops its tunes and reports modes and
// clears the kernel-thread mark.
void KernelThreadShutDownEx();
// The thread's tunes and reports modes take the global values again, so a
// pool job starts with the modes as they are at that moment.
void KernelThreadSynchGTLSVars();

}  // namespace tqr
