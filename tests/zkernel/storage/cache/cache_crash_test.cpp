// Transactions written through the page cache of a journaled database onto
// files that lose every write not yet synced: whether the changed pages are
// written by eviction before the commit or by the commit itself, a crash
// after any write leaves the data as it was before or as it is after.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zkernel/storage/volumes/db_storage.h"

namespace tqr {
namespace {

constexpr uint64_t kDataName = 0x4321;

// A volume file whose every write reaches the disk at once, as the system
// may do with any write: the hardest case for the rule that the journal is
// synced before the pages it protects are overwritten. The journal itself
// keeps its writes until it syncs.
class WriteThroughFile final : public UnknownImpl<I_File, AspectHost_imp> {
 public:
  explicit WriteThroughFile(smart_ptr<I_File> inner) : UnknownImpl(uint16_t{3}), mInner(std::move(inner)) {}
  ~WriteThroughFile() override { ReleaseAspects(); }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_File::kInterfaceId, FaceOffset<I_File>(this)},
                                            {I_AspectHost::kInterfaceId, FaceOffset<I_AspectHost>(this)},
                                            {0, 0}};
    return kTable;
  }
  bool get_Exists() const override { return mInner->get_Exists(); }
  bool get_IsOpen() const override { return mInner->get_IsOpen(); }
  bool get_IsReadOnly() const override { return mInner->get_IsReadOnly(); }
  void put_IsReadOnly(bool readOnly) override { mInner->put_IsReadOnly(readOnly); }
  uint64_t get_Size() const override { return mInner->get_Size(); }
  void Create() override { mInner->Create(); }
  void Open() override { mInner->Open(); }
  void Close() override {
    SendMessageToAll(1, nullptr);
    mInner->Close();
  }
  void Flush() override { mInner->Flush(); }
  void ThrowOut() override { mInner->ThrowOut(); }
  smart_ptr<I_Location> get_Location() const override { return mInner->get_Location(); }
  void put_Location(smart_ptr<I_Location> location) override { mInner->put_Location(std::move(location)); }
  uint64_t get_Length() const override { return mInner->get_Length(); }
  void put_Length(uint64_t length, bool resize) override {
    mInner->put_Length(length, resize);
    mInner->Flush();
  }
  bool get_IsEmpty() const override { return mInner->get_IsEmpty(); }
  bool get_IsOpenExternally() const override { return mInner->get_IsOpenExternally(); }
  uint32_t Read(void* buffer, uint64_t position, uint32_t count) override {
    return mInner->Read(buffer, position, count);
  }
  uint32_t Write(void const* buffer, uint64_t position, uint32_t count) override {
    uint32_t const written = mInner->Write(buffer, position, count);
    mInner->Flush();
    return written;
  }
  void EnsureLength(uint64_t length, bool resize) override {
    mInner->EnsureLength(length, resize);
    mInner->Flush();
  }

 private:
  smart_ptr<I_File> mInner;
};

struct Scenario {
  char const* mName;
  bool mSwapped;
  // Pages of the cache: fewer than the transaction changes makes eviction
  // write changed pages before the commit.
  uint32_t mCacheBytes;
  uint32_t mPagesBefore;
  // Pages the transaction changes, every one filled with its own byte.
  std::vector<uint32_t> mPages;
  bool mVolumesWriteThrough;
};

void PrintTo(Scenario const& scenario, std::ostream* out) {
  *out << scenario.mName;
}

std::vector<uint8_t> Pattern(uint64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 12));
  return bytes;
}

uint8_t Fill(uint32_t page) {
  return static_cast<uint8_t>(0x80 + page);
}

class CacheCrashTest : public ::testing::TestWithParam<Scenario> {
 protected:
  CacheCrashTest() { test::UseKernelStrings(); }

  std::unique_ptr<DbStorage> MakeStorage(Cache* cache) {
    auto storage = std::make_unique<DbStorage>(
        "cached.zdb", kDscDatBlbInd, DbStorage::kOnDisk,
        [this](std::string const& path) {
          smart_ptr<I_File> file(new test::CrashFile(mDisk, path));
          if (GetParam().mVolumesWriteThrough && path.find("journal") == std::string::npos)
            file = smart_ptr<I_File>(new WriteThroughFile(file));
          return file;
        },
        cache);
    storage->put_SegmentSize(4096);
    storage->put_SwappedByteOrder(GetParam().mSwapped);
    return storage;
  }

  void Prepare() {
    Cache cache(GetParam().mCacheBytes, 4096, Cache::kDataCache);
    std::unique_ptr<DbStorage> storage = MakeStorage(&cache);
    storage->Create(true);
    smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(kDataName);
    file->Create();
    mBefore = Pattern(uint64_t{GetParam().mPagesBefore} * 4096);
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    iterator->Write(mBefore.data(), static_cast<uint32_t>(mBefore.size()));
    iterator = nullptr;
    file->Close();
    storage->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
    mAfter = mBefore;
    for (uint32_t page : GetParam().mPages) {
      if (mAfter.size() < (page + 1) * 4096u) mAfter.resize((page + 1) * 4096u, 0);
      std::fill_n(mAfter.begin() + page * 4096, 4096, Fill(page));
    }
  }

  // Each page of the scenario filled with its own byte, through the cache.
  void WriteChangedPages(smart_ptr<I_File> const& file) {
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    std::vector<uint8_t> page(4096);
    for (uint32_t index : GetParam().mPages) {
      std::fill(page.begin(), page.end(), Fill(index));
      iterator->put_Position(uint64_t{index} * 4096);
      iterator->Write(page.data(), 4096);
    }
  }

  void Transaction() {
    Cache cache(GetParam().mCacheBytes, 4096, Cache::kDataCache);
    std::unique_ptr<DbStorage> storage = MakeStorage(&cache);
    storage->Open(true);
    smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(kDataName);
    file->Open();
    WriteChangedPages(file);
    storage->Flush();
    file->Close();
    storage->Close();
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    Cache cache(GetParam().mCacheBytes, 4096, Cache::kDataCache);
    std::unique_ptr<DbStorage> storage = MakeStorage(&cache);
    storage->Open(true);
    for (VolumeOnFile* volume : storage->DistinctVolumes())
      if (volume && !volume->Diagnose(nullptr, kVerbose_None)) return where + "segment map check failed";
    smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(kDataName);
    file->Open();
    std::vector<uint8_t> data(static_cast<size_t>(file->get_Length()));
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    // A file cut to nothing has no bytes to read (and the vector no buffer).
    if (!data.empty()) iterator->Read(data.data(), static_cast<uint32_t>(data.size()));
    iterator = nullptr;
    file->Close();
    storage->Close();
    if (data == mBefore) return "before";
    if (data == mAfter) return "after";
    return where + "data is neither the old nor the new state (length " + std::to_string(data.size()) + ")";
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  std::vector<uint8_t> mBefore;
  std::vector<uint8_t> mAfter;
};

TEST_P(CacheCrashTest, EveryWriteLeavesTheOldOrTheNewState) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); });
}

INSTANTIATE_TEST_SUITE_P(
    Transactions, CacheCrashTest,
    ::testing::Values(
        Scenario{"ThreePagesCommitWrites", false, 1 << 20, 6, {0, 2, 5}, false},
        Scenario{"ThreePagesSwapped", true, 1 << 20, 6, {1, 3, 4}, false},
        // A cache of 5 pages: changed pages are evicted, and
        // written, before the commit.
        Scenario{"EvictionWritesBeforeCommit", false, 16384, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13}, false},
        Scenario{"EvictionWritesThrough", false, 16384, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13}, true},
        Scenario{"CommitWritesThrough", true, 1 << 20, 6, {0, 2, 5, 7}, true}),
    [](::testing::TestParamInfo<Scenario> const& row) { return std::string(row.param.mName); });

// Pages changed while the storage was read-only reach no journal then; the
// storage made writable again, a flush of their file alone writes them
// before the commit: a crash at any of those writes must still leave the
// old state or the new one.
class CacheReadOnlyCrashTest : public CacheCrashTest {
 protected:
  void ChangedWhileReadOnly() {
    Cache cache(GetParam().mCacheBytes, 4096, Cache::kDataCache);
    std::unique_ptr<DbStorage> storage = MakeStorage(&cache);
    storage->Open(true);
    smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(kDataName);
    file->Open();
    storage->put_IsReadOnly(true);
    WriteChangedPages(file);
    storage->put_IsReadOnly(false);
    file->Flush();
    storage->Flush();
    file->Close();
    storage->Close();
  }
};

TEST_P(CacheReadOnlyCrashTest, EveryWriteLeavesTheOldOrTheNewState) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { ChangedWhileReadOnly(); }, [this](uint64_t k) { return Check(k); });
}

INSTANTIATE_TEST_SUITE_P(
    Transactions, CacheReadOnlyCrashTest,
    ::testing::Values(Scenario{"ThreePages", false, 1 << 20, 6, {0, 2, 5}, false},
                      Scenario{"ThreePagesWriteThrough", true, 1 << 20, 6, {1, 3, 4}, true}),
    [](::testing::TestParamInfo<Scenario> const& row) { return std::string(row.param.mName); });

// An eviction pass writes many pages that the transaction appended into
// segments freed inside the volume before it: the journal takes their old
// bytes from the disk before the first write and is synced once for them,
// not once a page.
class CacheEvictionSyncTest : public CacheCrashTest {
 protected:
  // The data file held its pages once and was cut to nothing, while a
  // later file keeps the volume's end behind the freed segments.
  void PrepareFreedSegments() {
    uint32_t const pages = static_cast<uint32_t>(GetParam().mPages.size());
    Cache cache(GetParam().mCacheBytes, 4096, Cache::kDataCache);
    std::unique_ptr<DbStorage> storage = MakeStorage(&cache);
    storage->Create(true);
    smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(kDataName);
    file->Create();
    std::vector<uint8_t> const old = Pattern(uint64_t{pages} * 4096);
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    iterator->Write(old.data(), static_cast<uint32_t>(old.size()));
    iterator = nullptr;
    smart_ptr<I_File> last = storage->get_Volume(1)->CreateEmbeddedFile(kDataName + 1);
    last->Create();
    last->Write(old.data(), 0, 4096);
    storage->Flush();
    file->put_Length(0, true);
    storage->Flush();
    last->Close();
    file->Close();
    storage->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
    mBefore.clear();
    mAfter.assign(uint64_t{pages} * 4096, 0);
    for (uint32_t page : GetParam().mPages) std::fill_n(mAfter.begin() + page * 4096, 4096, Fill(page));
  }
};

TEST_P(CacheEvictionSyncTest, APassSyncsTheJournalOnceForAllItsPages) {
  PrepareFreedSegments();
  mDisk.PlanCrashAt(0);
  Transaction();
  uint64_t journalSyncs = 0;
  for (test::CrashDisk::Step const& step : mDisk.get_History().mSteps)
    if (step.mKind == test::CrashDisk::Step::kSync && step.mFile.find("journal") != std::string::npos)
      ++journalSyncs;
  // A pass frees a quarter of the cache: 48 pages through a 16-page cache
  // take about 12 passes, and the commit syncs the journal a few times more.
  EXPECT_LT(journalSyncs, GetParam().mPages.size() / 2) << journalSyncs << " journal syncs";
  mDisk.Restart();
  EXPECT_EQ(Check(0), "after");
}

// The same through a volume whose writes reach the disk at once.
class CacheEvictionCrashTest : public CacheEvictionSyncTest {};

TEST_P(CacheEvictionCrashTest, EveryWriteLeavesTheOldOrTheNewState) {
  PrepareFreedSegments();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); });
}

std::vector<uint32_t> FirstPages(uint32_t count) {
  std::vector<uint32_t> pages(count);
  for (uint32_t i = 0; i < count; ++i) pages[i] = i;
  return pages;
}

INSTANTIATE_TEST_SUITE_P(
    Passes, CacheEvictionSyncTest,
    ::testing::Values(Scenario{"FreedSegments", false, 16 * 4096, 48, FirstPages(48), false},
                      Scenario{"FreedSegmentsSwapped", true, 16 * 4096, 48, FirstPages(48), false}),
    [](::testing::TestParamInfo<Scenario> const& row) { return std::string(row.param.mName); });

INSTANTIATE_TEST_SUITE_P(
    Passes, CacheEvictionCrashTest,
    ::testing::Values(Scenario{"FreedSegmentsWriteThrough", false, 8 * 4096, 16, FirstPages(16), true}),
    [](::testing::TestParamInfo<Scenario> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace tqr
