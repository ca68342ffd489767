// A file that grows while a write of the volume is refused: the segment map
// stays as it was before the growth, in memory and on the disk, the error
// reaches the caller, and the volume goes on. Each case refuses every write
// of the growth in turn (the k-th one) and checks the volume in the process
// and opened again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_rollback.h"
#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace segment_append_failure_test {
namespace {

constexpr uint32_t kSegment = 4096;
constexpr uint64_t kDataName = 99;
constexpr uint64_t kOtherName = 7;
// Enough segments for a tree whose growth rotates and recolours nodes.
constexpr uint32_t kDataSegments = 21;
constexpr uint32_t kAddedSegments = 5;
constexpr uint64_t kOldLength = uint64_t{kDataSegments} * kSegment;
constexpr uint64_t kNewLength = kOldLength + uint64_t{kAddedSegments} * kSegment;
char const kVolumeName[] = "volume";
char const kJournalName[] = "journal";

// Byte n of the data file: the old bytes, or the ones the growth writes.
uint8_t DataByte(uint64_t n) {
  return n < kOldLength ? static_cast<uint8_t>(n * 7 + n / kSegment) : static_cast<uint8_t>(n * 3 + 1);
}

std::vector<uint8_t> DataBytes(uint64_t from, uint64_t to) {
  std::vector<uint8_t> bytes(static_cast<size_t>(to - from));
  for (uint64_t n = from; n < to; ++n) bytes[static_cast<size_t>(n - from)] = DataByte(n);
  return bytes;
}

// A volume on a disk whose writes can be refused, without caches or with
// caches of two pages (a page that is needed writes the other back): the
// data file (kDataSegments segments) and another file whose segments lie
// among the data file's, so that both trees meet in the map's records.
class SegmentAppendFailureTest : public ::testing::TestWithParam<bool> {
 protected:
  SegmentAppendFailureTest() {
    test::UseKernelStrings();
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->put_SegmentSize(kSegment);
    volume->Create();
    smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
    data->Create();
    smart_ptr<I_File> other = volume->CreateEmbeddedFile(kOtherName);
    other->Create();
    std::vector<uint8_t> const bytes = DataBytes(0, kOldLength);
    for (uint64_t at = 0; at < kOldLength; at += kSegment) {
      data->Write(bytes.data() + at, at, kSegment);
      other->Write(bytes.data() + at, at, kSegment);
    }
    data->Close();
    other->Close();
    volume->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }
  ~SegmentAppendFailureTest() override { mDisk.PlanFailureAt(0); }

  smart_ptr<VolumeOnFile> MakeVolume() {
    smart_ptr<I_File> file(new test::CrashFile(mDisk, kVolumeName));
    if (!GetParam()) return smart_ptr<VolumeOnFile>(new VolumeOnFile(1, file));
    return smart_ptr<VolumeOnFile>(new VolumeOnFile(1, file, &mDataCache, &mTableCache, &mMapCache));
  }

  // The growth: the data file takes kAddedSegments segments and their bytes,
  // and the volume writes what its caches hold.
  static uint32_t Grow(VolumeOnFile& volume, I_File& data) {
    std::vector<uint8_t> const bytes = DataBytes(kOldLength, kNewLength);
    return test::ErrorOf([&] {
      data.Write(bytes.data(), kOldLength, static_cast<uint32_t>(bytes.size()));
      volume.Flush();
    });
  }

  // What is wrong with the data file: it holds its old bytes, or all of the
  // growth's; empty when it does.
  static std::string DataProblem(VolumeOnFile& volume, bool grownOnly) {
    try {
      if (!volume.Diagnose(nullptr, kVerbose_None)) return "the segment map check fails";
      smart_ptr<I_File> data = volume.CreateEmbeddedFile(kDataName);
      data->Open();
      uint64_t const length = data->get_Length();
      if (length != kNewLength && (grownOnly || length != kOldLength))
        return "length " + std::to_string(length);
      std::vector<uint8_t> read(static_cast<size_t>(length));
      data->Read(read.data(), 0, static_cast<uint32_t>(read.size()));
      data->Close();
      if (read != DataBytes(0, length)) return "the bytes of length " + std::to_string(length) + " differ";
      smart_ptr<I_File> other = volume.CreateEmbeddedFile(kOtherName);
      other->Open();
      std::vector<uint8_t> otherRead(static_cast<size_t>(other->get_Length()));
      other->Read(otherRead.data(), 0, static_cast<uint32_t>(otherRead.size()));
      other->Close();
      if (otherRead != DataBytes(0, kOldLength)) return "the other file's bytes differ";
    } catch (xException const& error) {
      return std::string("does not read back: ") + error.what();
    }
    return std::string();
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  Cache mDataCache{kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache{kCachePageSize, kCachePageSize, Cache::kMapCache};
};

TEST_P(SegmentAppendFailureTest, AGrowthRefusedAtAnyWriteLeavesASoundMapAndTheVolumeGoesOn) {
  uint64_t refused = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " refused");
    mDisk.Load(mBase);
    {
      smart_ptr<VolumeOnFile> volume = MakeVolume();
      volume->Open();
      smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
      data->Open();
      mDisk.PlanFailureAt(k);
      uint32_t const error = Grow(*volume, *data);
      bool const met = mDisk.get_Attempts() >= k;
      mDisk.PlanFailureAt(0);
      if (!met) {
        EXPECT_EQ(error, 0u);
        break;
      }
      ++refused;
      EXPECT_EQ(error, uint32_t{ERR_OS_FILE}) << "the refused write's error reaches the caller";
      data->Close();
      EXPECT_EQ(DataProblem(*volume, false), "") << "in the process";
      // The same growth goes through now.
      data->Open();
      EXPECT_EQ(Grow(*volume, *data), 0u);
      data->Close();
      EXPECT_EQ(DataProblem(*volume, true), "") << "grown again";
      volume->Close();
    }
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Open();
    EXPECT_EQ(DataProblem(*volume, true), "") << "opened again";
    volume->Close();
  }
  EXPECT_GT(refused, uint64_t{kAddedSegments}) << "the growth writes every segment's records";
}

TEST_P(SegmentAppendFailureTest, AMapThatCannotBePutBackIsNotCommittedAndItsJournalRestoresIt) {
  uint64_t refused = 0;
  // The second refusal meets the putting back of the refused record, or of
  // one written before it.
  for (uint64_t later = 1; later <= 3; ++later)
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE("write " + std::to_string(k) + " and the " + std::to_string(later) + ". after it refused");
      mDisk.Load(mBase);
      bool committed = false;
      {
        smart_ptr<RollbackJournal> journal(new RollbackJournal(
            smart_ptr<I_File>(new test::CrashFile(mDisk, kJournalName)), kJournalName, false));
        smart_ptr<VolumeOnFile> volume = MakeVolume();
        volume->Open();
        journal->Begin();
        volume->put_Journal(journal.get());
        smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
        data->Open();
        mDisk.PlanFailuresAt(k, later);
        uint32_t const error = Grow(*volume, *data);
        bool const met = mDisk.get_Attempts() >= k;
        mDisk.PlanFailureAt(0);
        if (!met) {
          EXPECT_EQ(error, 0u);
          volume->put_Journal(nullptr);
          volume->CloseUnwritten();
          break;
        }
        ++refused;
        EXPECT_EQ(error, uint32_t{ERR_OS_FILE}) << "the refused write's error reaches the caller";
        // Whatever the disk took back, the process reads the file as it was.
        data->Close();
        EXPECT_EQ(DataProblem(*volume, false), "") << "in the process";
        // A commit: the volume on the disk, then the journal emptied. A volume
        // that refuses to reach the disk keeps its journal, which takes it back.
        committed = test::ErrorOf([&] { volume->Flush(); }) == 0;
        if (committed) journal->Reset();
        volume->put_Journal(nullptr);
        volume->CloseUnwritten();
      }
      mDisk.Restart();
      test::CrashRollback const rollback = test::RollBackCrashJournal(mDisk, false);
      ASSERT_EQ(rollback.mProblem, "");
      smart_ptr<VolumeOnFile> volume = MakeVolume();
      volume->Open();
      EXPECT_EQ(DataProblem(*volume, false), "")
          << (committed ? "committed" : "rolled back") << ", opened again";
      volume->Close();
    }
  EXPECT_GT(refused, 6 * uint64_t{kAddedSegments});
}

INSTANTIATE_TEST_SUITE_P(Caches, SegmentAppendFailureTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Cached" : "Uncached");
                         });

}  // namespace
}  // namespace segment_append_failure_test
}  // namespace tqr
