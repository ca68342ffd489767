// Files deleted one after another, as a dropped table's are, and a file
// that grows into their segments in the same journal run: the freed
// segments' old bytes go into the journal unsynced, so the write that first
// clears one of them must bring the journal to the disk. A crash at any
// write leaves every file as it was before the run, or the run's result.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_rollback.h"
#include "support/crash_sweep.h"
#include "support/kernel_strings.h"
#include "support/volume_crash.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace freed_segments_reused_crash_test {
namespace {

constexpr uint64_t kKeptName = 0x1234;
constexpr uint64_t kFirstName = 0x2345;
constexpr uint64_t kMiddleName = 0x3456;
constexpr uint64_t kTailName = 0x4567;

std::vector<uint8_t> Pattern(uint64_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 10));
  return bytes;
}

struct Layout {
  char const* mName;
  uint32_t mSegmentSize;
  bool mSwapped;
};

class FreedSegmentsReused : public ::testing::TestWithParam<Layout> {
 protected:
  FreedSegmentsReused() { test::UseKernelStrings(); }

  // The volume with its caches, as a database's: the map's and the file
  // table's changes wait in them, so no write of theirs syncs the journal.
  smart_ptr<VolumeOnFile> MakeVolume() {
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(
        1, smart_ptr<I_File>(new test::CrashFile(mDisk, "volume")), &mDataCache, &mTableCache, &mMapCache));
    volume->put_SegmentSize(GetParam().mSegmentSize);
    volume->put_SwappedByteOrder(GetParam().mSwapped);
    return volume;
  }

  static constexpr uint64_t kPage = 4096;

  struct Named {
    uint64_t mName;
    std::vector<uint8_t> mBytes;
  };

  // Four files, the tail last, so that freeing the others cuts nothing.
  void Prepare() {
    mFiles = {{kKeptName, Pattern(2 * kPage, 1)},
              {kFirstName, Pattern(kPage, 2)},
              {kMiddleName, Pattern(3 * kPage, 3)},
              {kTailName, Pattern(2 * kPage, 4)}};
    mGrowth = Pattern(4 * kPage, 5);
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Create();
    for (Named const& file : mFiles) {
      smart_ptr<I_File> made = volume->CreateEmbeddedFile(file.mName);
      made->Create();
      made->Write(file.mBytes.data(), 0, static_cast<uint32_t>(file.mBytes.size()));
      made->Close();
    }
    volume->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }

  // The first file's deletion brings the volume's header into the journal
  // and syncs it; the middle one's segments are journaled without a sync,
  // and the kept file grows into them, each cleared as it is taken, before
  // anything else needs the journal on the disk.
  void Transaction() {
    auto [journal, volume] = test::OpenJournaled(mDisk, MakeVolume(), GetParam().mSwapped);
    uint64_t const before = volume->get_Size();
    for (uint64_t const name : {kFirstName, kMiddleName}) volume->CreateEmbeddedFile(name)->ThrowOut();
    smart_ptr<I_File> kept = volume->CreateEmbeddedFile(kKeptName);
    kept->Open();
    kept->Write(mGrowth.data(), kept->get_Length(), static_cast<uint32_t>(mGrowth.size()));
    kept->Close();
    if (!mDisk.get_Crashed()) {
      EXPECT_EQ(volume->get_Size(), before) << "the kept file grows into the freed segments";
    }
    test::CommitAndClose(*journal, *volume);
  }

  // The bytes of the file, or none when it does not exist.
  static std::vector<uint8_t> const* Read(VolumeOnFile& volume, uint64_t name, std::vector<uint8_t>& bytes) {
    smart_ptr<I_File> file = volume.CreateEmbeddedFile(name);
    if (!file->get_Exists()) return nullptr;
    file->Open();
    bytes.assign(static_cast<size_t>(file->get_Length()), 0);
    file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    file->Close();
    return &bytes;
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    try {
      std::string const problem = test::RollBackCrashJournal(mDisk, GetParam().mSwapped, true).mProblem;
      if (!problem.empty()) return where + problem;
      smart_ptr<VolumeOnFile> volume = MakeVolume();
      volume->Open();
      if (!volume->Diagnose(nullptr, kVerbose_None)) return where + "segment map check failed";
      bool before = true;
      bool after = true;
      for (Named const& file : mFiles) {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> const* read = Read(*volume, file.mName, bytes);
        before = before && read && *read == file.mBytes;
        if (file.mName == kFirstName || file.mName == kMiddleName) {
          after = after && !read;
          continue;
        }
        std::vector<uint8_t> expected = file.mBytes;
        if (file.mName == kKeptName) expected.insert(expected.end(), mGrowth.begin(), mGrowth.end());
        after = after && read && *read == expected;
      }
      volume->Close();
      if (before) return "before";
      if (after) return "after";
      return where + "neither the old nor the new state";
    } catch (xException const& error) {
      return where + "does not read back: " + error.what();
    }
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  std::vector<Named> mFiles;
  std::vector<uint8_t> mGrowth;
  Cache mDataCache{64 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{4 * kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache{8 * kCachePageSize, kCachePageSize, Cache::kMapCache};
};

TEST_P(FreedSegmentsReused, EveryWriteLeavesTheOldOrTheNewState) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); });
}

// Segments of whole journal pages, and segments of a quarter page whose
// page the journal takes with its neighbours'.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FreedSegmentsReused,
    ::testing::Values(Layout{"WholePages", 4096, false}, Layout{"WholePagesSwapped", 4096, true},
                      Layout{"QuarterPages", 1024, false}, Layout{"QuarterPagesSwapped", 1024, true}),
    [](::testing::TestParamInfo<Layout> const& layout) { return std::string(layout.param.mName); });

}  // namespace
}  // namespace freed_segments_reused_crash_test
}  // namespace tqr
