// A journaled file that is cut and lengthened through its logical file,
// whose cached pages take the zeros a growth gains instead of the volume
// taking them at once: a crash after any write leaves the file as it was or
// as the transaction left it, also where the growth covers bytes that an
// earlier cut in the same run gave up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_rollback.h"
#include "support/crash_sweep.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/volume_on_file.h"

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
  GrowthCrashTest() { test::UseKernelStrings(); }

  smart_ptr<VolumeOnFile> MakeVolume() {
    smart_ptr<I_File> file(new test::CrashFile(mDisk, "volume"));
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, file, &mDataCache, &mTableCache, &mMapCache));
    volume->put_SegmentSize(kSegment);
    volume->put_SwappedByteOrder(GetParam().mSwapped);
    return volume;
  }

  void Prepare() {
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Create();
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(kDataName);
    file->Create();
    mBefore = Pattern(GetParam().mLengthBefore);
    file->Write(mBefore.data(), 0, static_cast<uint32_t>(mBefore.size()));
    file->Close();
    volume->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
    mAfter = mBefore;
    for (Step const& step : GetParam().mSteps) {
      switch (step.mKind) {
        case Step::kCut:
        case Step::kGrow:
          mAfter.resize(static_cast<size_t>(step.mAt), 0);
          break;
        case Step::kWrite:
          if (mAfter.size() < step.mAt + step.mCount) mAfter.resize(step.mAt + step.mCount, 0);
          std::fill_n(mAfter.begin() + static_cast<std::ptrdiff_t>(step.mAt), step.mCount, step.mFill);
          break;
        case Step::kGrowByteByByte:
          mAfter.resize(static_cast<size_t>(step.mAt), 0);
          mAfter.resize(static_cast<size_t>(step.mAt + step.mCount), step.mFill);
          break;
      }
    }
  }

  // The transaction; a crash inside it only loses writes, so it runs on.
  void Transaction() {
    smart_ptr<RollbackJournal> journal(new RollbackJournal(
        smart_ptr<I_File>(new test::CrashFile(mDisk, "journal")), "journal", GetParam().mSwapped));
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Open();
    journal->Begin();
    volume->put_Journal(journal.get());
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(kDataName);
    if (GetParam().mHeld) volume->HoldWrites();
    {
      smart_ptr<LogicalFile_Imp> logical(new LogicalFile_Imp(file, 1));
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
        if (!mDisk.get_Crashed()) {
          EXPECT_TRUE(GetCachedAspect(file.get())->HasDirtyPages()) << "the held pages wait for the commit";
        }
        volume->ReleaseWrites();
        volume->JournalUnwrittenPages();
        journal->FlushIfNeeded();
        volume->Flush();
      }
      logical->Close();
    }
    // The commit: the volume on the disk, then the journal emptied.
    volume->Flush();
    journal->Reset();
    journal->Close();
    volume->put_Journal(nullptr);
    journal->ThrowOut();
    volume->Close();
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    std::string const problem = test::RollBackCrashJournal(mDisk, GetParam().mSwapped, true).mProblem;
    if (!problem.empty()) return where + problem;
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Open();
    if (!volume->Diagnose(nullptr, kVerbose_None)) return where + "segment map check failed";
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(kDataName);
    file->Open();
    std::vector<uint8_t> data(static_cast<size_t>(file->get_Length()));
    file->Read(data.data(), 0, static_cast<uint32_t>(data.size()));
    file->Close();
    volume->Close();
    if (data == mBefore) return "before";
    if (data == mAfter) return "after";
    return where + "data is neither the old nor the new state (length " + std::to_string(data.size()) + ")";
  }

  test::CrashDisk mDisk;
  Cache mDataCache{64 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{4 * kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache{8 * kCachePageSize, kCachePageSize, Cache::kMapCache};
  test::CrashDisk::Images mBase;
  std::vector<uint8_t> mBefore;
  std::vector<uint8_t> mAfter;
};

TEST_P(GrowthCrashTest, EveryWriteLeavesTheOldOrTheNewState) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); });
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
