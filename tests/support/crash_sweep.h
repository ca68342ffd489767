// Runs one transaction against a CrashDisk once without a crash, then once
// per write with the crash at that write, and checks after each restart that
// the data are the state before the transaction or after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_disk.h"

namespace tqr::test {

// `transaction()` runs the transaction from the disk's current images;
// `check(k)` reopens after crash k (0: none) and answers "before", "after"
// or what it found instead. With `mostCrashes` (0: no limit) a transaction
// of more writes is crashed at an even spread of about that many that
// takes the first and the last.
template <class Transaction, class Check>
void ExpectEveryCrashLeavesOldOrNewState(CrashDisk& disk, CrashDisk::Images const& base,
                                         Transaction transaction, Check check, uint64_t mostCrashes = 0) {
  disk.PlanCrashAt(0);
  transaction();
  uint64_t const writes = disk.get_WriteCount();
  ASSERT_GT(writes, 3u);
  disk.Restart();
  EXPECT_EQ(check(0), "after");
  uint64_t const step =
      mostCrashes == 0 || writes <= mostCrashes ? 1 : (writes + mostCrashes - 1) / mostCrashes;
  std::vector<uint64_t> crashes;
  for (uint64_t k = 1; k <= writes; k += step) crashes.push_back(k);
  if (crashes.back() != writes) crashes.push_back(writes);
  bool sawBefore = false;
  for (uint64_t const k : crashes) {
    disk.Load(base);
    disk.PlanCrashAt(k);
    transaction();
    disk.Restart();
    std::string const state = check(k);
    ASSERT_TRUE(state == "before" || state == "after") << "crash at write " << k << ": " << state;
    sawBefore = sawBefore || state == "before";
  }
  // A sweep that never saw the old state crashed nowhere that mattered.
  EXPECT_TRUE(sawBefore);
}

}  // namespace tqr::test
