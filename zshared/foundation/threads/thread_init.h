// Per-thread start and end calls. Every thread that uses the kernel, other
// than the one that starts it, makes them in nesting pairs; the first start and
// the last end of a thread run the kernel's per-thread hooks.
#pragma once

namespace tqr {

void ZarquineThreadInit();
void ZarquineThreadShutDown();

// The same, marking the thread as a server thread while it is inside the pair.
void ZarquineThreadInitForServer();
void ZarquineThreadShutDownForServer();

// Logical processors of the machine.
unsigned GetProcessorCount();
// The processor count, but 2 on a one-processor machine; sizes the pool.
unsigned GetOptimalThreadCount();

}  // namespace tqr
