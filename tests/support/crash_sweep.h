// Runs one transaction against a CrashDisk once without a crash, then once
// per write with the crash at that write, and checks after each restart that
// the data are the state before the transaction or after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/crash_disk.h"

namespace tqr::test {

// `transaction()` runs the transaction from the disk's current images;
// `check(k)` reopens after crash k (0: none) and answers "before", "after"
// or what it found instead.
template <class Transaction, class Check>
void ExpectEveryCrashLeavesOldOrNewState(CrashDisk& disk, CrashDisk::Images const& base,
                                         Transaction transaction, Check check) {
  disk.PlanCrashAt(0);
  transaction();
  uint64_t const writes = disk.get_WriteCount();
  ASSERT_GT(writes, 3u);
  disk.Restart();
  EXPECT_EQ(check(0), "after");
  bool sawBefore = false;
  for (uint64_t k = 1; k <= writes; ++k) {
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
