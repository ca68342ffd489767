// The kernel's one start and one stop. A program that runs the kernel in its
// own process starts it once before it touches a database and stops it at the
// end; it may start it again afterwards. Both run under the global engine
// lock. The kernel counts as started while its data cache exists.
//
// A start with a cache size of 0 changes no state: it installs the strings
// into the foundation again, sets the numeric locale and reports the size of
// the data cache (0 when stopped). A start while started throws
// ERR_ZARQUINE_ALREADY_INITIALIZED and changes nothing. What a stop leaves for
// the next start: the loaded extensions, the ICU defaults, the numeric locale,
// the procedure registry, the installed hooks but the strings, and the steps
// done once per process.
#pragma once

#include <cstdint>

namespace tqr {

// The three texts are ignored. Returns the data cache's byte size, or 0.
uint32_t ZarquineInit_imp(uint32_t cacheSize, char const* a, char const* b, char const* c);
// For programs that run the kernel themselves: not in server mode, and logs
// in the relative folder "zlogs" when a cache was asked for and made.
uint32_t ZarquineInit(uint32_t cacheSize, char const* a, char const* b, char const* c);
uint32_t ZarquineInitL(uint32_t cacheSize, char const* a, char const* b, char const* c);
// Does nothing when the kernel is not started.
void ZarquineShutDown();
void ZarquineShutDownL();

bool IsKernelStarted();

// The parallel sort uses threads from this item count (65,536 at load).
extern uint64_t gQSort_ItemsToUseThreads;

struct ParallelSortThresholds {
  uint64_t mItemsToUseThreads;
  uint32_t mMaxThreadRecursionLevels;
};
// From a pool of `poolSize` workers: h = poolSize / 2, h x 1024 items, and the
// smallest n with 2^n >= h levels (0 when h <= 1).
ParallelSortThresholds ComputeParallelSortThresholds(uint32_t poolSize);

// 10^0 to 10^31, for the SQL rounding function; filled by the start.
double const* GetPowersOfTen();

}  // namespace tqr
