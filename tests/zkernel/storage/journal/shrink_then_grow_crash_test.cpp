// A volume whose free tail is cut and which then grows again in the same
// journal run: a crash at any write brings back the volume as it was before
// the run, the files at its old end included, or leaves the run's result.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/volumes/db_storage.h"

namespace tqr {
namespace shrink_then_grow_crash_test {
namespace {

constexpr uint64_t kKeptName = 0x1234;
constexpr uint64_t kTailName = 0x5678;
constexpr uint32_t kPage = 4096;

std::vector<uint8_t> Pattern(uint64_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 5 + (i >> 12));
  return bytes;
}

class ShrinkThenGrow : public ::testing::TestWithParam<bool> {
 protected:
  ShrinkThenGrow() { test::UseKernelStrings(); }

  std::unique_ptr<DbStorage> MakeStorage() {
    auto storage = std::make_unique<DbStorage>(
        "crash.zdb", kDscDatBlbInd, DbStorage::kOnDisk,
        [this](std::string const& path) { return smart_ptr<I_File>(new test::CrashFile(mDisk, path)); });
    storage->put_SegmentSize(kPage);
    storage->put_SwappedByteOrder(GetParam());
    return storage;
  }

  static std::vector<uint8_t> ReadAll(I_File& file) {
    std::vector<uint8_t> bytes(static_cast<size_t>(file.get_Length()));
    file.Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    return bytes;
  }

  // Two files, the second made last and so at the volume's end.
  void Prepare() {
    std::unique_ptr<DbStorage> storage = MakeStorage();
    storage->Create(true);
    for (auto const& [name, bytes] : {std::pair{kKeptName, &mKept}, std::pair{kTailName, &mTail}}) {
      smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(name);
      file->Create();
      file->Write(bytes->data(), 0, static_cast<uint32_t>(bytes->size()));
      file->Close();
    }
    storage->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }

  // The tail file goes (the volume is cut), then the kept file grows by
  // more segments than the tail held.
  void Transaction() {
    std::unique_ptr<DbStorage> storage = MakeStorage();
    storage->Open(true);
    uint64_t const before = storage->get_Volume(1)->get_Size();
    smart_ptr<I_File> tail = storage->get_Volume(1)->CreateEmbeddedFile(kTailName);
    tail->ThrowOut();
    if (!mDisk.get_Crashed()) {
      EXPECT_LT(storage->get_Volume(1)->get_Size(), before) << "the volume is cut";
    }
    smart_ptr<I_File> kept = storage->get_Volume(1)->CreateEmbeddedFile(kKeptName);
    kept->Open();
    kept->Write(mGrowth.data(), mKept.size(), static_cast<uint32_t>(mGrowth.size()));
    kept->Close();
    storage->Flush();
    storage->Close();
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    std::unique_ptr<DbStorage> storage = MakeStorage();
    try {
      storage->Open(true);
    } catch (xException const& error) {
      return where + "does not open: " + error.what();
    }
    VolumeOnFile* volume = storage->get_Volume(1);
    if (!volume->Diagnose(nullptr, kVerbose_None)) return where + "segment map check failed";
    smart_ptr<I_File> kept = volume->CreateEmbeddedFile(kKeptName);
    kept->Open();
    std::vector<uint8_t> const keptBytes = ReadAll(*kept);
    kept->Close();
    smart_ptr<I_File> tail = volume->CreateEmbeddedFile(kTailName);
    std::vector<uint8_t> tailBytes;
    bool const tailExists = tail->get_Exists();
    if (tailExists) {
      tail->Open();
      tailBytes = ReadAll(*tail);
      tail->Close();
    }
    storage->Close();
    std::vector<uint8_t> grown = mKept;
    grown.insert(grown.end(), mGrowth.begin(), mGrowth.end());
    if (keptBytes == mKept && tailExists && tailBytes == mTail) return "before";
    if (keptBytes == grown && !tailExists) return "after";
    return where + "neither the old nor the new state";
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  std::vector<uint8_t> mKept = Pattern(2 * kPage, 1);
  std::vector<uint8_t> mTail = Pattern(3 * kPage, 2);
  std::vector<uint8_t> mGrowth = Pattern(5 * kPage, 3);
};

TEST_P(ShrinkThenGrow, EveryWriteLeavesTheOldOrTheNewState) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); });
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ShrinkThenGrow, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return std::string(order.param ? "Swapped" : "Native");
                         });

}  // namespace
}  // namespace shrink_then_grow_crash_test
}  // namespace tqr
