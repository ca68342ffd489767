// Files created and deleted while a write of the volume is refused: the error
// reaches the caller, the file is there whole or not at all, a create that
// failed holds no segment, and the volume's header counts the files its
// table names once the next flush is through, in the process and opened
// again. Each case refuses every write of its change in turn (the k-th one).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace file_create_failure_test {
namespace {

constexpr uint32_t kSegment = 4096;
constexpr uint64_t kKeptName = 7;
constexpr uint64_t kDeletedName = 8;
constexpr uint64_t kLastName = 10;
constexpr uint64_t kNewName = 9;
constexpr uint32_t kKeptLength = 2 * kSegment + 100;
char const kVolumeName[] = "volume";

uint8_t KeptByte(uint64_t n) {
  return static_cast<uint8_t>(n * 5 + 3);
}

struct Layout {
  char const* mName;
  bool mSwapped;
  bool mCached;
};

void PrintTo(Layout const& layout, std::ostream* out) {
  *out << layout.mName;
}

// A volume in either byte order, without caches or with caches of two
// pages, holding a file that stays and two that a case may delete: one whose
// record lies between others, and the last one, whose record the table loses.
class FileCreateFailureTest : public ::testing::TestWithParam<Layout> {
 protected:
  FileCreateFailureTest() {
    test::UseKernelStrings();
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->put_SegmentSize(kSegment);
    volume->put_SwappedByteOrder(GetParam().mSwapped);
    volume->Create();
    std::vector<uint8_t> bytes(kKeptLength);
    for (uint32_t n = 0; n < kKeptLength; ++n) bytes[n] = KeptByte(n);
    smart_ptr<I_File> kept = volume->CreateEmbeddedFile(kKeptName);
    kept->Create();
    kept->Write(bytes.data(), 0, kKeptLength);
    kept->Close();
    smart_ptr<I_File> deleted = volume->CreateEmbeddedFile(kDeletedName);
    deleted->Create();
    deleted->Write(bytes.data(), 0, 10);
    deleted->Close();
    smart_ptr<I_File> last = volume->CreateEmbeddedFile(kLastName);
    last->Create();
    last->Close();
    volume->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }
  ~FileCreateFailureTest() override { mDisk.PlanFailureAt(0); }

  smart_ptr<VolumeOnFile> MakeVolume() {
    smart_ptr<I_File> file(new test::CrashFile(mDisk, kVolumeName));
    if (!GetParam().mCached) return smart_ptr<VolumeOnFile>(new VolumeOnFile(1, file));
    return smart_ptr<VolumeOnFile>(new VolumeOnFile(1, file, &mDataCache, &mTableCache, &mMapCache));
  }

  smart_ptr<VolumeOnFile> Opened() {
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Open();
    return volume;
  }

  static bool Exists(VolumeOnFile& volume, uint64_t name) {
    return volume.CreateEmbeddedFile(name)->get_Exists();
  }

  // What is wrong with the volume: empty when its map checks, the kept file
  // reads back, and the header counts the files the table names.
  static std::string Problem(VolumeOnFile& volume) {
    try {
      if (String text; !volume.Diagnose(smart_ptr<I_OStream>(new String_Stream(text)), kVerbose_High))
        return std::string("the segment map check fails: ") + text.getBufferUtf8();
      if (volume.Header().mFileCount != volume.Table().get_NamedCount())
        return "the header counts " + std::to_string(volume.Header().mFileCount) +
               " files, the table names " + std::to_string(volume.Table().get_NamedCount());
      smart_ptr<I_File> kept = volume.CreateEmbeddedFile(kKeptName);
      kept->Open();
      std::vector<uint8_t> read(static_cast<size_t>(kept->get_Length()));
      kept->Read(read.data(), 0, static_cast<uint32_t>(read.size()));
      kept->Close();
      if (read.size() != kKeptLength) return "the kept file's length is " + std::to_string(read.size());
      for (uint32_t n = 0; n < kKeptLength; ++n)
        if (read[n] != KeptByte(n)) return "the kept file's byte " + std::to_string(n) + " differs";
    } catch (xException const& error) {
      return std::string("does not read back: ") + error.what();
    }
    return "";
  }

  // Runs `change` on an opened volume with the k-th write refused (its
  // error passes unless the change may only log it, without `reported`), then
  // a flush that must go through, and `check` in the process and in the
  // volume opened again. False when the change met no k-th write.
  template <class Change, class Check>
  bool RefusedAt(uint64_t k, bool reported, Change const& change, Check const& check) {
    mDisk.Load(mBase);
    {
      smart_ptr<VolumeOnFile> volume = Opened();
      mDisk.PlanFailureAt(k);
      uint32_t const error = test::ErrorOf([&] { change(*volume); });
      bool const met = mDisk.get_Attempts() >= k;
      mDisk.PlanFailureAt(0);
      if (!met) {
        EXPECT_EQ(error, 0u);
        volume->Close();
        return false;
      }
      // A delete only logs a failure to free its segments, and goes on.
      EXPECT_TRUE(error == ERR_OS_FILE || (error == 0 && !reported))
          << "the refused write's error: " << error;
      EXPECT_EQ(test::ErrorOf([&] { volume->Flush(); }), 0u) << "the next flush";
      check(*volume, "in the process");
      volume->Close();
    }
    smart_ptr<VolumeOnFile> volume = Opened();
    check(*volume, "opened again");
    volume->Close();
    return true;
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  Cache mDataCache{2 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{2 * kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache{2 * kCachePageSize, kCachePageSize, Cache::kMapCache};
};

TEST_P(FileCreateFailureTest, ACreateRefusedAtAnyWriteLeavesNoFileAndHoldsNoSegment) {
  uint64_t const baseLength = mBase.at(kVolumeName).mBytes.size();
  // Refused in the flush after it, the create itself went through.
  bool created = false;
  auto create = [&](VolumeOnFile& volume) {
    created = false;
    volume.CreateEmbeddedFile(kNewName)->Create();
    created = true;
    volume.Flush();
  };
  uint64_t refused = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " refused");
    bool const met = RefusedAt(k, true, create, [&](VolumeOnFile& volume, char const* where) {
      EXPECT_EQ(Problem(volume), "") << where;
      EXPECT_EQ(Exists(volume, kNewName), created) << where;
      // A segment the failed create kept would be named by no file and
      // stay taken through every compaction.
      EXPECT_EQ(test::ErrorOf([&] { volume.Compact(); }), 0u) << where;
      if (!created) {
        EXPECT_EQ(volume.get_File()->get_Length(), baseLength) << where << ", compacted";
      }
    });
    if (!met) break;
    ++refused;
    if (created) continue;
    // The same create goes through now.
    smart_ptr<VolumeOnFile> volume = Opened();
    smart_ptr<I_File> made = volume->CreateEmbeddedFile(kNewName);
    EXPECT_EQ(test::ErrorOf([&] { made->Create(); }), 0u) << "created again";
    made->Close();
    volume->Close();
    volume = Opened();
    EXPECT_TRUE(Exists(*volume, kNewName)) << "created again, opened again";
    EXPECT_EQ(Problem(*volume), "") << "created again, opened again";
    volume->Close();
  }
  EXPECT_GE(refused, 3u) << "the create met too few writes";
}

TEST_P(FileCreateFailureTest, ADeleteRefusedAtAnyWriteReachesTheHeaderWithTheNextFlush) {
  for (uint64_t const name : {kDeletedName, kLastName}) {
    SCOPED_TRACE(name == kLastName ? "the last record" : "a record between others");
    auto remove = [name](VolumeOnFile& volume) {
      volume.CreateEmbeddedFile(name)->ThrowOut();
      volume.Flush();
    };
    uint64_t refused = 0;
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE("write " + std::to_string(k) + " refused");
      bool const met = RefusedAt(k, false, remove, [&](VolumeOnFile& volume, char const* where) {
        EXPECT_EQ(Problem(volume), "") << where;
        EXPECT_FALSE(Exists(volume, name)) << where;
      });
      if (!met) break;
      ++refused;
    }
    EXPECT_GE(refused, 2u) << "the delete met too few writes";
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FileCreateFailureTest,
                         ::testing::Values(Layout{"Native", false, false}, Layout{"Swapped", true, false},
                                           Layout{"NativeCached", false, true},
                                           Layout{"SwappedCached", true, true}),
                         [](::testing::TestParamInfo<Layout> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace file_create_failure_test
}  // namespace tqr
