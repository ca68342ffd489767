#include "zshared/foundation/threads/thread_init.h"

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <thread>

#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

// Nesting depth of the thread's start calls; the cell exists from the first
// start to the last end.
thread_local std::unique_ptr<uint64_t> tStartCount;

}  // namespace

void ZarquineThreadInit() {
  if (!tStartCount) {
    tStartCount = std::make_unique<uint64_t>(1);
    if (ThreadHook const hook = pZarquineThreadInitEx.load()) hook();
    return;
  }
  ++*tStartCount;
}

void ZarquineThreadShutDown() {
  if (!tStartCount) return;
  if (*tStartCount > 1) {
    --*tStartCount;
    return;
  }
  if (ThreadHook const hook = pZarquineThreadShutDownEx.load()) hook();
  tStartCount.reset();
}

void ZarquineThreadInitForServer() {
  ZarquineThreadInit();
  gIsThisZServerThread = true;
}

void ZarquineThreadShutDownForServer() {
  gIsThisZServerThread = false;
  ZarquineThreadShutDown();
}

unsigned GetProcessorCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  if (count > 0) return static_cast<unsigned>(count);
  unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

unsigned GetOptimalThreadCount() {
  unsigned count = GetProcessorCount();
  return count == 1 ? 2 : count;
}

}  // namespace tqr
