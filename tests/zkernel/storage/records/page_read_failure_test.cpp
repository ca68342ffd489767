// Page files whose reads fail: a page whose load fails, or comes back
// short, is not held. The caller hears of the failure, the page counts no
// lock, and the next load of it reads the disk again and gives its bytes,
// in the file's order or the other one, through caches or without.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/records/page_file.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zkernel/storage/volumes/volume_on_file.h"

namespace tqr {
namespace {

using test::CrashDisk;
using test::CrashFile;

enum class ReadFault { kFails, kShort };

using ReadFailureParam = std::tuple<bool, bool, ReadFault>;

std::string ReadFailureName(::testing::TestParamInfo<ReadFailureParam> const& row) {
  auto const [swapped, cached, fault] = row.param;
  return std::string(swapped ? "Swapped" : "Native") + (cached ? "Cached" : "Uncached") +
         (fault == ReadFault::kFails ? "Fails" : "Short");
}

// A volume on a disk whose reads can be made to fail, with two embedded
// files; its caches, when it has them, hold fewer pages than the files.
struct ReadFailingVolume {
  ReadFailingVolume(bool swapped, bool cached)
      : mVolume(cached ? new VolumeOnFile(1, smart_ptr<I_File>(new CrashFile(mDisk, "volume")), &mDataCache,
                                          &mTableCache, &mMapCache)
                       : new VolumeOnFile(1, smart_ptr<I_File>(new CrashFile(mDisk, "volume")))) {
    test::UseKernelStrings();
    mVolume->put_SegmentSize(64 * 1024);
    mVolume->put_SwappedByteOrder(swapped);
    mVolume->Create();
    mFile = mVolume->CreateEmbeddedFile(77);
    mRef = mVolume->CreateEmbeddedFile(78);
  }
  ~ReadFailingVolume() { mDisk.PlanReadFailureAt(0); }

  // The files' pages leave the cache, so that their next loads read the disk.
  void DropCachedPages() {
    for (I_File* file : {mFile.get(), mRef.get()})
      if (smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(file)) mDataCache.FreePagesOf(aspect, true);
  }
  // The k-th read from now fails or comes back short.
  void PlanAt(ReadFault fault, uint64_t k) {
    if (fault == ReadFault::kFails)
      mDisk.PlanReadFailureAt(k);
    else
      mDisk.PlanShortReadAt(k);
  }

  CrashDisk mDisk;
  Cache mDataCache{4 * 4096, 4096, Cache::kDataCache};
  Cache mTableCache{4 * 4096, 4096, Cache::kTableCache};
  Cache mMapCache{4 * 4096, 4096, Cache::kMapCache};
  smart_ptr<VolumeOnFile> mVolume;
  smart_ptr<I_File> mFile;
  smart_ptr<I_File> mRef;
};

class PageReadFailureTest : public ::testing::TestWithParam<ReadFailureParam> {
 protected:
  static constexpr uint32_t kPages = 3;

  // Page n's first and last words hold 100 + n: a page read in part shows.
  void MakeFile() {
    mFile = nullptr;
    auto const [swapped, cached, fault] = GetParam();
    mVolume = std::make_unique<ReadFailingVolume>(swapped, cached);
    mFile = smart_ptr<PageFile>(new PageFile(mVolume->mFile, 4096));
    mFile->Create();
    for (uint32_t n = 1; n <= kPages; ++n) {
      mFile->MakeNewLogicalPage(n);
      Page* page = mFile->get_Page(n);
      ASSERT_TRUE(page->LoadLogicalPage(n));
      uint32_t const mark = 100 + n;
      std::memcpy(page->get_Data(), &mark, 4);
      std::memcpy(page->get_Data() + 4092, &mark, 4);
      page->SetDirty();
      page->Unlock();
    }
    mFile->Flush();
    mVolume->DropCachedPages();
  }
  static void ExpectMarks(PageFile& file, char const* where) {
    for (uint32_t n = 1; n <= kPages; ++n) {
      Page* page = file.get_Page(n);
      ASSERT_TRUE(page->LoadLogicalPage(n)) << where << ", page " << n;
      uint32_t first = 0, last = 0;
      std::memcpy(&first, page->get_Data(), 4);
      std::memcpy(&last, page->get_Data() + 4092, 4);
      EXPECT_EQ(first, 100 + n) << where << ", first word of page " << n;
      EXPECT_EQ(last, 100 + n) << where << ", last word of page " << n;
      page->Unlock();
      EXPECT_FALSE(page->get_IsLocked()) << where << ", page " << n << " unlocked";
    }
  }

  std::unique_ptr<ReadFailingVolume> mVolume;
  smart_ptr<PageFile> mFile;
};

TEST_P(PageReadFailureTest, APageWhoseLoadFailsIsNotHeldAndLoadsAgain) {
  auto const fault = std::get<2>(GetParam());
  // Page 2 loaded from nothing held, and while the page object held page 3
  // under two locks, which its load of page 2 lets go first.
  for (bool const held : {false, true}) {
    uint32_t failures = 0;
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE(std::string(held ? "page 3 held, " : "") + "read " + std::to_string(k) +
                   (fault == ReadFault::kFails ? " fails" : " is short"));
      MakeFile();
      Page* page = mFile->get_Page(2);
      if (held) {
        ASSERT_TRUE(page->LoadLogicalPage(3));
        page->Lock(1);
      }
      mVolume->PlanAt(fault, k);
      uint32_t const code = test::ErrorOf([&] { page->LoadLogicalPage(2); });
      bool const reached = mVolume->mDisk.get_ReadCount() >= k;
      mVolume->PlanAt(fault, 0);
      if (!reached) {
        ASSERT_EQ(code, 0u);
        page->Unlock();
        break;
      }
      if (code == 0) {
        // A fault the load did not report: it must have read the page whole.
        page->Unlock();
        ExpectMarks(*mFile, "a fault not reported");
        continue;
      }
      ++failures;
      EXPECT_FALSE(page->get_IsLocked()) << "the failed load holds no lock";
      EXPECT_EQ(page->get_Data(), nullptr) << "the failed load holds no bytes";
      // A lock of the page now is a load: it reads the page's bytes, not
      // whatever the failed read left.
      page->Lock(1);
      ASSERT_NE(page->get_Data(), nullptr) << "the next lock loads the page";
      uint32_t first = 0, last = 0;
      std::memcpy(&first, page->get_Data(), 4);
      std::memcpy(&last, page->get_Data() + 4092, 4);
      EXPECT_EQ(first, 102u) << "first word after the next lock";
      EXPECT_EQ(last, 102u) << "last word after the next lock";
      page->Unlock();
      EXPECT_FALSE(page->get_IsLocked()) << "a lock and an unlock";
      ExpectMarks(*mFile, "after the failure");
      EXPECT_EQ(test::ErrorOf([&] { mFile->Close(); }), 0u) << "the close";
      smart_ptr<PageFile> reopened(new PageFile(mVolume->mFile, 4096));
      reopened->Open();
      reopened->InitOnOpen();
      ExpectMarks(*reopened, "opened again");
      EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_None));
      reopened->Close();
    }
    EXPECT_GE(failures, 1u) << "no read of the load" << (held ? " with page 3 held" : "") << " failed";
  }
}

INSTANTIATE_TEST_SUITE_P(OrdersCachesAndFaults, PageReadFailureTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(),
                                            ::testing::Values(ReadFault::kFails, ReadFault::kShort)),
                         ReadFailureName);

// A VarChar file's page that failed to load is not taken for a held one:
// the next read of a value, the next write and the close go on as if the
// failed read had never been, in the machine's order and the swapped one,
// whose held pages are turned back before they are let go.
class VarCharReadFailureTest : public ::testing::TestWithParam<ReadFailureParam> {
 protected:
  static constexpr uint32_t kRecords = 4;

  // Records 1 and 2 on page 1, 3 and 4 on page 2.
  void MakeFile() {
    mFile = nullptr;
    mRef = nullptr;
    auto const [swapped, cached, fault] = GetParam();
    mVolume = std::make_unique<ReadFailingVolume>(swapped, cached);
    mFile = smart_ptr<VarCharFile>(new VarCharFile(mVolume->mFile));
    mFile->Create();
    mRef = smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(mVolume->mRef, 1));
    mRef->Create();
    Attach(*mFile);
    for (uint32_t r = 1; r <= kRecords; ++r) Put(r, std::string(1500, static_cast<char>('a' + r)));
    mFile->Flush();
    mRef->Flush();
    mFile->get_VarCharPage()->Clear();
    mVolume->DropCachedPages();
  }
  void Attach(VarCharFile& file) {
    file.put_RefFile(mRef);
    file.put_FieldInfo(3, "name");
  }
  void Put(uint32_t recID, std::string const& value) {
    mFile->WriteValue(recID, value.data(), static_cast<uint32_t>(value.size()));
    mValues[recID] = value;
  }
  static std::string ValueOf(VarCharFile& file, uint32_t recID) {
    std::string value(4096, '\0');
    value.resize(file.ReadValue(recID, value.data(), 4096));
    return value;
  }
  void ExpectValues(VarCharFile& file, char const* where) {
    for (uint32_t r = 1; r <= kRecords; ++r)
      EXPECT_TRUE(ValueOf(file, r) == mValues[r]) << where << ", record " << r;
  }

  std::unique_ptr<ReadFailingVolume> mVolume;
  smart_ptr<VarCharFile> mFile;
  smart_ptr<LogicalFile_Imp> mRef;
  std::string mValues[kRecords + 1];
};

TEST_P(VarCharReadFailureTest, AValueWhosePageFailsToLoadLeavesThePageUnheld) {
  auto const fault = std::get<2>(GetParam());
  uint32_t failures = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("read " + std::to_string(k) + (fault == ReadFault::kFails ? " fails" : " is short"));
    MakeFile();
    mVolume->PlanAt(fault, k);
    std::string value;
    uint32_t const code = test::ErrorOf([&] { value = ValueOf(*mFile, 3); });
    bool const reached = mVolume->mDisk.get_ReadCount() >= k;
    mVolume->PlanAt(fault, 0);
    if (code == 0) {
      EXPECT_TRUE(value == mValues[3]) << "record 3 read whole";
      if (!reached) break;
      continue;
    }
    ++failures;
    EXPECT_FALSE(mFile->get_VarCharPage()->get_IsLocked()) << "the failed load holds no lock";
    ExpectValues(*mFile, "after the failure");
    Put(3, std::string(1400, 'Y'));
    ExpectValues(*mFile, "after the next write");
    mFile->Flush();
    mRef->Flush();
    mFile->get_VarCharPage()->Clear();
    mFile->LogicalFile_Imp::Close();
    smart_ptr<VarCharFile> reopened(new VarCharFile(mVolume->mFile));
    reopened->Open();
    Attach(*reopened);
    ExpectValues(*reopened, "opened again");
    VarCharTableView table{[](uint32_t) { return true; }, kRecords};
    EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_None, &table, 4096));
  }
  EXPECT_GE(failures, 1u) << "no read of the value's page failed";
}

INSTANTIATE_TEST_SUITE_P(OrdersCachesAndFaults, VarCharReadFailureTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(),
                                            ::testing::Values(ReadFault::kFails, ReadFault::kShort)),
                         ReadFailureName);

}  // namespace
}  // namespace tqr
