// A journaled file that is cut and lengthened through its logical file,
// whose cached pages take the zeros a growth gains instead of the volume
// taking them at once: a crash after any write leaves the file as it was or
// as the transaction left it, also where the growth covers bytes that an
// earlier cut in the same run gave up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/crash_sweep.h"
#include "support/kernel_strings.h"
#include "support/volume_crash.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/files/logical_file.h"

namespace tqr {
namespace growth_crash_test {
namespace {

constexpr uint64_t kDataName = 0x1357;
constexpr uint32_t kSegment = 32768;

struct Step {
  enum Kind { kCut, kGrow, kWrite, kGrowByteByByte } mKind;
  uint64_t mAt;
  // kWrite: the byte count; kGrowByteByByte: the number of bytes added one
  // at a time, each written as it is added.
  uint32_t mCount = 0;
  uint8_t mFill = 0;
};

struct Scenario {
  char const* mName;
  bool mSwapped;
  uint64_t mLengthBefore;
  // The file's pages are read into the cache before the steps.
  bool mReadFirst;
  std::vector<Step> mSteps;
  // The steps and the file's flush run while the volume holds its writes,
  // as a commit's schema objects do: the commit journals the pages they
  // left, syncs the journal once and writes them.
  bool mHeld = false;
};

void PrintTo(Scenario const& scenario, std::ostream* out) {
  *out << scenario.mName;
}

std::vector<uint8_t> Pattern(uint64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(7 + i * 13 + (i >> 12));
  return bytes;
}

class GrowthCrashTest : public ::testing::TestWithParam<Scenario> {
 protected:
  GrowthCrashTest() : mCrash(kDataName, kSegment, GetParam().mSwapped) { test::UseKernelStrings(); }

  void Prepare() {
    mCrash.WriteBase(Pattern(GetParam().mLengthBefore));
    std::vector<uint8_t>& after = mCrash.mAfter;
    for (Step const& step : GetParam().mSteps) {
      switch (step.mKind) {
        case Step::kCut:
        case Step::kGrow:
          after.resize(static_cast<size_t>(step.mAt), 0);
          break;
        case Step::kWrite:
          if (after.size() < step.mAt + step.mCount) after.resize(step.mAt + step.mCount, 0);
          std::fill_n(after.begin() + static_cast<std::ptrdiff_t>(step.mAt), step.mCount, step.mFill);
          break;
        case Step::kGrowByteByByte:
          after.resize(static_cast<size_t>(step.mAt), 0);
          after.resize(static_cast<size_t>(step.mAt + step.mCount), step.mFill);
          break;
      }
    }
  }

  // The transaction; a crash inside it only loses writes, so it runs on.
  void Transaction() {
    test::VolumeCrash::Run run = mCrash.Begin();
    VolumeOnFile* const volume = run.volume.get();
    if (GetParam().mHeld) volume->HoldWrites();
    {
      smart_ptr<LogicalFile_Imp> logical(new LogicalFile_Imp(run.file, 1));
      logical->Open();
      if (GetParam().mReadFirst) {
        std::vector<char> all(static_cast<size_t>(logical->get_Length()));
        logical->Read(all.data(), 0, static_cast<uint32_t>(all.size()));
      }
      for (Step const& step : GetParam().mSteps) {
        if (step.mKind == Step::kCut || step.mKind == Step::kGrow) {
          logical->put_Length(step.mAt, true);
        } else if (step.mKind == Step::kWrite) {
          std::vector<char> bytes(step.mCount, static_cast<char>(step.mFill));
          logical->Write(bytes.data(), step.mAt, step.mCount);
        } else {
          logical->put_Length(step.mAt, true);
          char const fill = static_cast<char>(step.mFill);
          for (uint32_t i = 0; i < step.mCount; ++i) {
            logical->put_Length(step.mAt + i + 1, true);
            logical->Write(&fill, step.mAt + i, 1);
          }
        }
      }
      if (GetParam().mHeld) {
        logical->Flush();
        if (!mCrash.mDisk.get_Crashed()) {
          EXPECT_TRUE(GetCachedAspect(run.file.get())->HasDirtyPages())
              << "the held pages wait for the commit";
        }
        volume->ReleaseWrites();
        volume->JournalUnwrittenPages();
        run.journal->FlushIfNeeded();
        volume->Flush();
      }
      logical->Close();
    }
    test::VolumeCrash::Commit(run);
  }

  test::VolumeCrash mCrash;
};

TEST_P(GrowthCrashTest, EveryWriteLeavesTheOldOrTheNewState) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mCrash.mDisk, mCrash.mBase, [this] { Transaction(); }, [this](uint64_t k) { return mCrash.Check(k); });
}

// The growths stay inside the file's segments, where the volume's bytes
// are the old ones until the pages are written back.
INSTANTIATE_TEST_SUITE_P(
    Transactions, GrowthCrashTest,
    ::testing::Values(
        Scenario{"GrowsInsideItsSegment",
                 false,
                 5000,
                 true,
                 {{Step::kGrow, 20000}, {Step::kWrite, 15000, 10, 0xA1}}},
        Scenario{"CutThenGrownOverTheCutBytes",
                 false,
                 30000,
                 true,
                 {{Step::kCut, 3000}, {Step::kGrow, 28000}, {Step::kWrite, 9000, 5, 0xB1}}},
        Scenario{"CutThenGrownSwapped", true, 30000, true, {{Step::kCut, 100}, {Step::kGrow, 12288}}},
        // A null map's way: every added byte is first made and then set.
        Scenario{"GrowsByteByByteOverCutBytes",
                 true,
                 20000,
                 true,
                 {{Step::kCut, 4000}, {Step::kGrowByteByByte, 4000, 300, 0xC1}}},
        // The growth runs past the last segment into a new one.
        Scenario{"CutThenGrownHeldByTheCommit",
                 false,
                 30000,
                 true,
                 {{Step::kCut, 3000}, {Step::kGrow, 28000}, {Step::kWrite, 0, 5000, 0xE1}},
                 true},
        Scenario{"GrowsByteByByteHeldByTheCommit",
                 true,
                 20000,
                 true,
                 {{Step::kCut, 4000}, {Step::kGrowByteByByte, 4000, 300, 0xE2}},
                 true},
        Scenario{"GrowsIntoANewSegment",
                 false,
                 30000,
                 false,
                 {{Step::kCut, 20000}, {Step::kGrow, 40000}, {Step::kWrite, 39990, 10, 0xD1}}}),
    [](::testing::TestParamInfo<Scenario> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace growth_crash_test
}  // namespace tqr
