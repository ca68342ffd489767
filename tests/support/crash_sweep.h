// Runs one transaction against a CrashDisk once, then checks, for a crash at
// each of its writes, every state a power loss may leave (CrashReplay): that
// after each the data are the state before the transaction or after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_disk.h"

namespace tqr::test {

// Crash points for a transaction of `writes` writes: every one, or with
// `mostCrashes` (0: no limit) an even spread of about that many that takes
// the first and the last.
inline std::vector<uint64_t> SpreadCrashPoints(uint64_t writes, uint64_t mostCrashes) {
  uint64_t const step =
      mostCrashes == 0 || writes <= mostCrashes ? 1 : (writes + mostCrashes - 1) / mostCrashes;
  std::vector<uint64_t> crashes;
  for (uint64_t k = 1; k <= writes; k += step) crashes.push_back(k);
  if (!crashes.empty() && crashes.back() != writes) crashes.push_back(writes);
  return crashes;
}

// Runs `transaction()` once from `base` without a crash and answers the
// replay of its writes; the disk is left restarted after it.
template <class Transaction>
CrashReplay RunForReplay(CrashDisk& disk, CrashDisk::Images const& base, Transaction transaction) {
  disk.Load(base);
  disk.PlanCrashAt(0);
  transaction();
  CrashReplay replay(disk.get_History());
  disk.Restart();
  return replay;
}

// For each crash point of `crashes` (ascending) of `replay`, loads each
// state a crash there may leave that no earlier point left, and calls
// `visit(k, variant)`.
template <class Visit>
void ForEachCrashState(CrashDisk& disk, CrashReplay& replay, std::vector<uint64_t> const& crashes,
                       Visit visit) {
  for (uint64_t const k : crashes)
    for (CrashState& state : replay.StatesAt(k)) {
      disk.Load(state.mImages);
      visit(k, state.mVariant);
    }
}

// `transaction()` runs the transaction from the disk's current images;
// `check(k)` reopens after crash k (0: none) and answers "before", "after"
// or what it found instead. With `mostCrashes` (0: no limit) a transaction
// of more writes is crashed at an even spread of about that many that
// takes the first and the last.
template <class Transaction, class Check>
void ExpectEveryCrashLeavesOldOrNewState(CrashDisk& disk, CrashDisk::Images const& base,
                                         Transaction transaction, Check check, uint64_t mostCrashes = 0) {
  CrashReplay replay = RunForReplay(disk, base, transaction);
  uint64_t const writes = replay.get_WriteCount();
  ASSERT_GT(writes, 3u);
  EXPECT_EQ(check(0), "after");
  bool sawBefore = false;
  bool failed = false;
  ForEachCrashState(disk, replay, SpreadCrashPoints(writes, mostCrashes),
                    [&](uint64_t k, std::string const& variant) {
                      if (failed) return;
                      std::string const state = check(k);
                      failed = state != "before" && state != "after";
                      EXPECT_FALSE(failed) << "crash at write " << k << ", " << variant << ": " << state;
                      sawBefore = sawBefore || state == "before";
                    });
  // A sweep that never saw the old state crashed nowhere that mattered.
  EXPECT_TRUE(sawBefore);
}

}  // namespace tqr::test
