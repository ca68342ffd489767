// The states a crash may leave on a CrashDisk: the synced ones, the writes
// since each file's last sync kept in part or whole, and a write torn in
// half, each answered once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/crash_disk.h"

namespace tqr {
namespace crash_replay_test {
namespace {

// "A=<bytes> B=<bytes>" of the files that exist, in name order.
std::string Shown(test::CrashDisk::Images const& images) {
  std::string shown;
  for (auto const& [name, image] : images)
    if (image.mExists) shown += name + "=" + std::string(image.mBytes.begin(), image.mBytes.end()) + " ";
  return shown;
}

void Put(test::CrashFile& file, uint64_t at, std::string const& text) {
  file.Write(text.data(), at, static_cast<uint32_t>(text.size()));
}

// Writes: 1 create A, 2 "aa" into A, 3 sync A, 4 "bbbb" into A, 5 create B,
// 6 "cc" into B, 7 sync B, 8 "dddddd" into A at 2.
test::CrashDisk::History TwoFiles(test::CrashDisk& disk) {
  disk.Load({});
  disk.PlanCrashAt(0);
  test::CrashFile a(disk, "A");
  test::CrashFile b(disk, "B");
  a.Create();
  Put(a, 0, "aa");
  a.Flush();
  Put(a, 0, "bbbb");
  b.Create();
  Put(b, 0, "cc");
  b.Flush();
  Put(a, 2, "dddddd");
  return disk.get_History();
}

TEST(CrashReplay, EachCrashPointAnswersEveryStateItMayLeaveOnce) {
  test::CrashDisk disk;
  test::CrashReplay replay(TwoFiles(disk));
  ASSERT_EQ(replay.get_WriteCount(), 8u);
  struct Point {
    uint64_t mCrashAt;
    std::set<std::string> mStates;
  };
  // Each point names only the states no earlier point gave.
  std::vector<Point> const points = {
      {1, {""}},
      // The create kept, and "aa" torn in half.
      {2, {"A= ", "A=a "}},
      {3, {"A=aa "}},
      // Write 3 synced A: only the torn "bbbb" is new.
      {4, {"A=bb "}},
      {5, {"A=bbbb "}},
      // B's create kept with A's "bbbb", or alone; "cc" torn.
      {6, {"A=bbbb B= ", "A=aa B= ", "A=bbbb B=c "}},
      {7, {"A=bbbb B=cc "}},
      // B is synced: only A's "bbbb" is open, and "dddddd" torn over it.
      {8, {"A=aa B=cc ", "A=bbddd B=cc "}},
  };
  std::set<std::string> seen;
  for (Point const& point : points) {
    SCOPED_TRACE("crash at write " + std::to_string(point.mCrashAt));
    std::set<std::string> states;
    for (test::CrashState const& state : replay.StatesAt(point.mCrashAt)) {
      std::string const shown = Shown(state.mImages);
      EXPECT_TRUE(states.insert(shown).second) << state.mVariant << " repeats " << shown;
      EXPECT_TRUE(seen.insert(shown).second) << state.mVariant << " answered again: " << shown;
    }
    EXPECT_EQ(states, point.mStates);
  }
}

TEST(CrashReplay, TheStatesAfterTheLastWriteIncludeTheLiveOneAndRestartGivesTheSyncedOne) {
  test::CrashDisk disk;
  test::CrashReplay replay(TwoFiles(disk));
  std::set<std::string> states;
  for (test::CrashState const& state : replay.StatesAt(8))
    states.insert(state.mVariant + ": " + Shown(state.mImages));
  EXPECT_TRUE(states.count("unsynced writes lost: A=aa B=cc ")) << *states.begin();
  EXPECT_TRUE(states.count("unsynced writes kept, write 8 torn in half: A=bbddd B=cc "));
  disk.Restart();
  EXPECT_EQ(Shown(disk.Durable()), "A=aa B=cc ");
}

// A write kept alone goes onto the synced bytes, as a disk that reordered it
// past the writes before it would leave it.
TEST(CrashReplay, AWriteKeptAloneLiesOverTheSyncedBytes) {
  test::CrashDisk disk;
  disk.Load({});
  disk.PlanCrashAt(0);
  test::CrashFile a(disk, "A");
  a.Create();
  Put(a, 0, "xxxx");
  a.Flush();
  Put(a, 0, "yy");
  a.put_Length(1, true);
  Put(a, 2, "zz");
  a.Flush();
  test::CrashReplay replay(disk.get_History());
  std::set<std::string> states;
  for (test::CrashState const& state : replay.StatesAt(replay.get_WriteCount()))
    states.insert(Shown(state.mImages));
  // A write past the end lengthens the file first, a write of its own.
  std::set<std::string> const expected = {
      "A=xxxx ",                   // all lost
      std::string("A=y\0zz ", 7),  // all kept
      std::string("A=y\0 ", 5),    // all but the last
      "A=yyxx ",                   // only "yy"
      "A=x ",                      // only the shortening
      "A=xx ",                     // only the lengthening
      "A=xxzz ",                   // only "zz"
  };
  EXPECT_EQ(states, expected);
}

// A disk that reorders the writes since a sync may keep a write and lose one
// before it, or keep the later part of a write and not its first: a cut lost
// under a write past it, the write under way alone over the synced bytes, or
// only its second half done.
TEST(CrashReplay, AReorderingDiskAlsoKeepsALaterWriteWithoutAnEarlierOne) {
  test::CrashDisk disk;
  disk.Load({});
  disk.PlanCrashAt(0);
  test::CrashFile a(disk, "A");
  a.Create();
  Put(a, 0, "xxxxxx");
  a.Flush();
  Put(a, 4, "p");
  a.put_Length(3, true);
  Put(a, 5, "q");
  Put(a, 0, "yy");
  auto statesOf = [&](bool reordering) {
    test::CrashReplay replay(disk.get_History(), reordering);
    std::set<std::string> states;
    for (test::CrashState const& state : replay.StatesAt(replay.get_WriteCount()))
      states.insert(Shown(state.mImages));
    return states;
  };
  std::set<std::string> const inOrder = statesOf(false);
  std::set<std::string> added;
  for (std::string const& state : statesOf(true))
    if (!inOrder.count(state)) added.insert(state);
  std::set<std::string> const expected = {
      "A=xxxxpq ",                    // the cut lost, "p" and "q" kept
      "A=yxxxxx ",                    // of "yy" its first part alone
      std::string("A=xyx\0\0q ", 9),  // of "yy" only its second half
  };
  EXPECT_EQ(added, expected);
}

}  // namespace
}  // namespace crash_replay_test
}  // namespace tqr
