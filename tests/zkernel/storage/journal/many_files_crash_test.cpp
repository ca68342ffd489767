// A journaled volume that makes hundreds of embedded files in one transaction,
// on files that lose every write not yet synced. Each file writes its record
// into the file table at once; the records fill more table pages than the
// table cache holds, so table pages are written and read back while the
// transaction runs, each in the journal before it is first overwritten. A
// crash after any write leaves the files of before or those of after, with
// a sound map and a header that counts the files the table names.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_rollback.h"
#include "support/crash_sweep.h"
#include "support/kernel_strings.h"
#include "support/volume_crash.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/volume_on_file.h"

namespace tqr {
namespace many_files_crash_test {
namespace {

// Four pages a segment.
constexpr uint32_t kSegment = 16384;
constexpr uint64_t kFirstName = 0x100;
// Records of 24 bytes: the files of before fill a quarter of the table's
// first page, those of the transaction two and a half more pages of its
// first segment, and the table cache holds two pages. Each file takes a
// segment, which grows the volume: the crashes are spread over about 60 of
// the writes.
constexpr uint32_t kFilesBefore = 40;
constexpr uint32_t kFilesMade = 400;
constexpr uint64_t kMostCrashes = 60;

struct Layout {
  char const* mName;
  bool mSwapped;
};

void PrintTo(Layout const& layout, std::ostream* out) {
  *out << layout.mName;
}

class ManyFilesCrashTest : public ::testing::TestWithParam<Layout> {
 protected:
  ManyFilesCrashTest() { test::UseKernelStrings(); }

  smart_ptr<VolumeOnFile> MakeVolume() {
    smart_ptr<I_File> file(new test::CrashFile(mDisk, "volume"));
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, file, &mDataCache, &mTableCache, &mMapCache));
    volume->put_SegmentSize(kSegment);
    volume->put_SwappedByteOrder(GetParam().mSwapped);
    return volume;
  }

  static void MakeFiles(VolumeOnFile& volume, uint64_t first, uint32_t count) {
    for (uint64_t name = first; name < first + count; ++name) {
      smart_ptr<I_File> file = volume.CreateEmbeddedFile(name);
      file->Create();
      file->Close();
    }
  }

  void WriteBase() {
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Create();
    MakeFiles(*volume, kFirstName, kFilesBefore);
    volume->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }

  void Transaction() {
    auto [journal, volume] = test::OpenJournaled(mDisk, MakeVolume(), GetParam().mSwapped);
    MakeFiles(*volume, kFirstName + kFilesBefore, kFilesMade);
    test::CommitAndClose(*journal, *volume);
  }

  // "before", "after", or what is wrong after the crash at that write.
  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    try {
      std::string const problem = test::RollBackCrashJournal(mDisk, GetParam().mSwapped, true).mProblem;
      if (!problem.empty()) return where + problem;
      smart_ptr<VolumeOnFile> volume = MakeVolume();
      volume->Open();
      std::string const state = StateOf(*volume);
      volume->Close();
      if (state == "before" || state == "after") return state;
      return where + (state.empty() ? "neither the files of before nor those of after" : state);
    } catch (xException const& error) {
      return where + "does not read back: " + error.what() + " (" + std::to_string(error.get_ErrorCode()) +
             ")";
    }
  }

  // "before" or "after" when the volume holds exactly those files, each
  // empty; otherwise what is wrong.
  static std::string StateOf(VolumeOnFile& volume) {
    if (!volume.Diagnose(nullptr, kVerbose_None)) return "the segment map check fails";
    if (volume.Header().mFileCount != volume.Table().get_NamedCount())
      return "the header counts " + std::to_string(volume.Header().mFileCount) + " files, the table names " +
             std::to_string(volume.Table().get_NamedCount());
    uint32_t made = 0;
    for (uint64_t name = kFirstName; name < kFirstName + kFilesBefore + kFilesMade; ++name) {
      smart_ptr<I_File> file = volume.CreateEmbeddedFile(name);
      if (!file->get_Exists()) {
        if (name < kFirstName + kFilesBefore) return "file " + std::to_string(name) + " of before is gone";
        continue;
      }
      file->Open();
      uint64_t const length = file->get_Length();
      file->Close();
      if (length != 0) return "file " + std::to_string(name) + " is not empty";
      if (name >= kFirstName + kFilesBefore) ++made;
    }
    if (made == 0) return "before";
    if (made == kFilesMade) return "after";
    return "";
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  Cache mDataCache{8 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache{8 * kCachePageSize, kCachePageSize, Cache::kMapCache};
};

TEST_P(ManyFilesCrashTest, EveryCrashLeavesTheFilesOfBeforeOrThoseOfAfter) {
  WriteBase();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); }, kMostCrashes);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ManyFilesCrashTest,
                         ::testing::Values(Layout{"Native", false}, Layout{"Swapped", true}),
                         [](::testing::TestParamInfo<Layout> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace many_files_crash_test
}  // namespace tqr
