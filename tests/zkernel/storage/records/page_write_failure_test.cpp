// Page files whose writes fail: a page whose write-back fails keeps its
// change and stays dirty, the caller hears of the failure, and the next
// flush writes it. Each case fails every write of its change in turn (the
// k-th one, once) and then checks, in the process and in the file opened
// again, that every change made before the failure is there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "support/storage_checks.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/records/page_file.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::CrashDisk;
using test::CrashFile;

// A volume on a disk whose writes can be made to fail, in the machine's
// byte order or the other one, with one embedded file. Without caches by
// default; with them, a page asks for its segment when it is first written.
struct FailingVolume {
  explicit FailingVolume(bool swapped, bool cached = false, uint32_t segmentSize = 4096)
      : mVolume(cached ? new VolumeOnFile(1, smart_ptr<I_File>(new CrashFile(mDisk, "volume")), &mDataCache,
                                          &mTableCache, &mMapCache)
                       : new VolumeOnFile(1, smart_ptr<I_File>(new CrashFile(mDisk, "volume")))) {
    test::UseKernelStrings();
    mVolume->put_SegmentSize(segmentSize);
    mVolume->put_SwappedByteOrder(swapped);
    mVolume->Create();
    mFile = mVolume->CreateEmbeddedFile(77);
  }
  ~FailingVolume() { mDisk.PlanFailureAt(0); }

  CrashDisk mDisk;
  // Fewer pages than the file has: a page that is needed writes another back.
  Cache mDataCache{4 * 4096, 4096, Cache::kDataCache};
  Cache mTableCache{4 * 4096, 4096, Cache::kTableCache};
  Cache mMapCache{4 * 4096, 4096, Cache::kMapCache};
  smart_ptr<VolumeOnFile> mVolume;
  smart_ptr<I_File> mFile;
};

// Runs `change` with the k-th write failing; true when it failed.
template <class Change>
bool FailsAt(CrashDisk& disk, uint64_t k, Change&& change) {
  disk.PlanFailureAt(k);
  uint32_t const code = test::ErrorOf(change);
  disk.PlanFailureAt(0);
  if (code != 0) {
    EXPECT_EQ(code, ERR_OS_FILE) << "the write's own error reaches the caller";
  }
  return code != 0;
}

// ---------------------------------------------------------------- page file

class PageWriteFailureTest : public ::testing::TestWithParam<bool> {
 protected:
  static constexpr uint32_t kPages = 3;

  // A file of kPages logical pages, page n marked 100 + n, on the disk.
  void MakeFile(uint32_t pages = kPages, bool cached = false) {
    mFile = nullptr;
    mVolume = std::make_unique<FailingVolume>(GetParam(), cached);
    mFile = smart_ptr<PageFile>(new PageFile(mVolume->mFile, 4096));
    mFile->Create();
    for (uint32_t n = 1; n <= pages; ++n) mFile->MakeNewLogicalPage(n);
    for (uint32_t n = 1; n <= kPages; ++n) {
      mMarks[n] = 100 + n;
      Mark(n, mMarks[n]);
    }
    mFile->Flush();
  }
  // Loads the page, changes its first word and unlocks it; the model takes
  // the change once the page holds it.
  void Mark(uint32_t logical, uint32_t mark) {
    Page* page = mFile->get_Page(logical);
    ASSERT_TRUE(page->LoadLogicalPage(logical));
    std::memcpy(page->get_Data(), &mark, 4);
    page->SetDirty();
    mMarks[logical] = mark;
    page->Unlock();
  }
  static uint32_t MarkOf(PageFile& file, uint32_t logical) {
    Page* page = file.get_Page(logical);
    if (!page->LoadLogicalPage(logical)) return 0;
    uint32_t mark = 0;
    std::memcpy(&mark, page->get_Data(), 4);
    page->Unlock();
    return mark;
  }
  // The file written out, closed and opened again.
  smart_ptr<PageFile> Reopened() {
    mFile->Flush();
    mFile->Close();
    smart_ptr<PageFile> reopened(new PageFile(mVolume->mFile, 4096));
    reopened->Open();
    reopened->InitOnOpen();
    return reopened;
  }
  void ExpectMarks(PageFile& file, char const* where) {
    for (uint32_t n = 1; n <= kPages; ++n) EXPECT_EQ(MarkOf(file, n), mMarks[n]) << where << ", page " << n;
  }

  std::unique_ptr<FailingVolume> mVolume;
  smart_ptr<PageFile> mFile;
  uint32_t mMarks[kPages + 1] = {};
};

TEST_P(PageWriteFailureTest, AFailedWriteBackKeepsThePageDirtyUntilAFlushWritesIt) {
  // Page 2 changes, then page 3 is loaded (which writes page 2), changed,
  // and written by the flush; a page held locked over the failure too.
  auto change = [&] {
    Mark(2, 202);
    Page* page = mFile->get_Page(3);
    ASSERT_TRUE(page->LoadLogicalPage(3));
    page->Lock(1);
    uint32_t const mark = 301;
    std::memcpy(page->get_Data(), &mark, 4);
    page->SetDirty();
    mMarks[3] = mark;
    page->Unlock();
    page->Unlock();
    mFile->Flush();
  };
  uint32_t failures = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    MakeFile();
    bool const failed = FailsAt(mVolume->mDisk, k, change);
    if (!failed) break;
    ++failures;
    // Nothing is lost in the process; the next flush writes it.
    ExpectMarks(*mFile, "after the failure");
    smart_ptr<PageFile> reopened = Reopened();
    ExpectMarks(*reopened, "opened again");
    EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_None));
    reopened->Close();
  }
  EXPECT_GE(failures, 2u) << "the change met no failing write";
}

// A page the file could not make room for is not counted: every page the
// file counts, in the process and opened again, is one its inventory names,
// so that a statement that failed over it can still read and undo its rows.
TEST_P(PageWriteFailureTest, AGrowthThatFailsCountsNoPageWithoutItsEntry) {
  auto expectLoadable = [](PageFile& file, char const* where) {
    for (uint32_t n = 1; n <= file.get_LogicalPageCount(); ++n) {
      Page* page = file.get_Page(n);
      EXPECT_TRUE(page->LoadLogicalPage(n))
          << where << ", page " << n << " of " << file.get_LogicalPageCount();
      page->Unlock();
    }
  };
  uint32_t failures = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    MakeFile(kPages, true);
    for (uint32_t n = 1; n <= kPages; ++n) Mark(n, 200 + n);
    if (!FailsAt(mVolume->mDisk, k, [&] { mFile->MakeNewLogicalPage(kPages + 1); })) break;
    ++failures;
    uint32_t const count = mFile->get_LogicalPageCount();
    EXPECT_TRUE(count == kPages || count == kPages + 1) << count;
    expectLoadable(*mFile, "after the failure");
    ExpectMarks(*mFile, "after the failure");
    smart_ptr<PageFile> reopened = Reopened();
    EXPECT_EQ(reopened->get_LogicalPageCount(), count);
    expectLoadable(*reopened, "opened again");
    ExpectMarks(*reopened, "opened again");
    EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_None));
    reopened->Close();
  }
  EXPECT_GE(failures, 1u) << "the growth met no failing write";
}

// The page after the one that fills the first inventory page needs a second
// one, which takes the place of the first data page: that page moves to the
// end. A write that fails anywhere in that growth leaves the file as it was
// or as it is after the insertion, every page the file counts named by its
// inventory and holding what it held, in the process and opened again.
TEST_P(PageWriteFailureTest, AGrowingInventoryThatFailsLeavesEveryPageInItsPlace) {
  constexpr uint32_t kFull = 1024;
  // Both ends of a page, so that a page moved in part shows.
  auto put = [](Page* page, uint32_t mark) {
    std::memcpy(page->get_Data(), &mark, 4);
    std::memcpy(page->get_Data() + 4092, &mark, 4);
  };
  auto markOf = [](PageFile& file, uint32_t logical) -> std::string {
    Page* page = file.get_Page(logical);
    if (!page->LoadLogicalPage(logical)) return "no page";
    uint32_t first = 0;
    uint32_t last = 0;
    std::memcpy(&first, page->get_Data(), 4);
    std::memcpy(&last, page->get_Data() + 4092, 4);
    page->Unlock();
    return std::to_string(first) + "/" + std::to_string(last);
  };
  auto expected = [](uint32_t mark) { return std::to_string(mark) + "/" + std::to_string(mark); };
  // The new page goes first, so that every entry moves up.
  auto expectPages = [&](PageFile& file, uint32_t count, char const* where) {
    ASSERT_EQ(file.get_LogicalPageCount(), count) << where;
    uint32_t const shift = count - kFull;
    if (shift == 1) {
      EXPECT_EQ(markOf(file, 1), expected(0)) << where << ", the new page";
    }
    for (uint32_t n = 1; n <= kFull; ++n) {
      std::string const mark = markOf(file, n + shift);
      if (mark != expected(1000 + n)) {
        ADD_FAILURE() << where << ", page " << n << " of " << count << ": " << mark;
        break;
      }
    }
    EXPECT_TRUE(file.Diagnose(nullptr, kVerbose_None)) << where;
  };
  for (bool const cached : {false, true}) {
    uint32_t failures = 0;
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE(std::string(cached ? "cached" : "uncached") + ", write " + std::to_string(k) + " fails");
      mFile = nullptr;
      // Segments of 16 pages, so that the growth's two pages need none:
      // each failing write is one of the page file's.
      mVolume = std::make_unique<FailingVolume>(GetParam(), cached, 16 * 4096);
      mFile = smart_ptr<PageFile>(new PageFile(mVolume->mFile, 4096));
      mFile->Create();
      for (uint32_t n = 1; n <= kFull; ++n) {
        mFile->MakeNewLogicalPage(n);
        Page* page = mFile->get_Page(n);
        ASSERT_TRUE(page->LoadLogicalPage(n));
        put(page, 1000 + n);
        page->SetDirty();
        page->Unlock();
      }
      mFile->Flush();
      // A cache keeps the growth's pages until the flush writes them.
      if (!FailsAt(mVolume->mDisk, k, [&] {
            mFile->MakeNewLogicalPage(1);
            mFile->Flush();
          }))
        break;
      ++failures;
      uint32_t const count = mFile->get_LogicalPageCount();
      if (count != kFull && count != kFull + 1) {
        ADD_FAILURE() << count << " pages";
        continue;
      }
      expectPages(*mFile, count, "after the failure");
      smart_ptr<PageFile> reopened = Reopened();
      expectPages(*reopened, count, "opened again");
      reopened->Close();
    }
    EXPECT_GE(failures, 4u) << (cached ? "cached" : "uncached") << ": the growth met too few failing writes";
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, PageWriteFailureTest, ::testing::Values(false, true), test::OrderName);

// One inventory page holds 1024 entries: the next page needs a second one,
// which takes the place of the first data page.
constexpr uint32_t kFullInventory = 1024;
constexpr uint32_t kFirstPageMark = 0x600D;

// The first word of logical page 1, 0 when the page does not load.
uint32_t FirstPageMarkOf(PageFile& file) {
  Page* page = file.get_Page(1);
  if (!page->LoadLogicalPage(1)) return 0u;
  uint32_t mark = 0;
  std::memcpy(&mark, page->get_Data(), 4);
  page->Unlock();
  return mark;
}

// A page file "pages" of kFullInventory pages on the disk, the first marked.
void MakeFullPageFile(CrashDisk& disk) {
  smart_ptr<PageFile> file(new PageFile(smart_ptr<I_File>(new CrashFile(disk, "pages")), 4096));
  file->Create();
  for (uint32_t n = 1; n <= kFullInventory; ++n) file->MakeNewLogicalPage(n);
  Page* page = file->get_Page(1);
  ASSERT_TRUE(page->LoadLogicalPage(1));
  std::memcpy(page->get_Data(), &kFirstPageMark, 4);
  page->SetDirty();
  file->Close();
}

// A page whose place the inventory needs moves to the end before its old
// place is cleared: a write that fails in between leaves the page's bytes
// where its entry points. (On a file of its own, so that every failing
// write is one of the page file's.)
TEST(PageFileGrowthFailureTest, GrowingTheInventoryLosesNoPage) {
  CrashDisk disk;
  MakeFullPageFile(disk);
  CrashDisk::Images const base = disk.LiveImages();
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    disk.Load(base);
    smart_ptr<PageFile> file(new PageFile(smart_ptr<I_File>(new CrashFile(disk, "pages")), 4096));
    file->Open();
    file->InitOnOpen();
    bool const failed = FailsAt(disk, k, [&] { file->MakeNewLogicalPage(kFullInventory + 1); });
    EXPECT_EQ(FirstPageMarkOf(*file), kFirstPageMark) << "after the growth";
    file->Flush();
    EXPECT_EQ(FirstPageMarkOf(*file), kFirstPageMark) << "after the next flush";
    file->Close();
    if (!failed) {
      EXPECT_GT(k, 3u) << "the growth met no failing write";
      break;
    }
  }
}

// The same growth with a second write failing after the first, where the
// growth takes back what it did: a step of that undo that fails does not
// keep the steps after it from running, and what it could not write goes
// with the next flush. Every page the file counts stays readable and where
// it was, in the process and opened again.
TEST(PageFileGrowthFailureTest, AnUndoStepThatFailsLosesNoPage) {
  constexpr uint32_t kFull = 1024;
  auto markOf = [](PageFile& file, uint32_t logical) {
    Page* page = file.get_Page(logical);
    if (!page->LoadLogicalPage(logical)) return 0u;
    uint32_t mark = 0;
    std::memcpy(&mark, page->get_Data(), 4);
    page->Unlock();
    return mark;
  };
  auto expectPages = [&](PageFile& file, char const* where) {
    uint32_t const count = file.get_LogicalPageCount();
    ASSERT_TRUE(count == kFull || count == kFull + 1) << where << ": " << count << " pages";
    for (uint32_t n = 1; n <= kFull; ++n)
      if (markOf(file, n) != 1000 + n) {
        ADD_FAILURE() << where << ", page " << n << " holds " << markOf(file, n);
        break;
      }
    if (count == kFull + 1) {
      EXPECT_EQ(markOf(file, kFull + 1), 0u) << where << ", the new page";
    }
  };
  CrashDisk disk;
  {
    smart_ptr<PageFile> file(new PageFile(smart_ptr<I_File>(new CrashFile(disk, "pages")), 4096));
    file->Create();
    for (uint32_t n = 1; n <= kFull; ++n) {
      file->MakeNewLogicalPage(n);
      Page* page = file->get_Page(n);
      ASSERT_TRUE(page->LoadLogicalPage(n));
      uint32_t const mark = 1000 + n;
      std::memcpy(page->get_Data(), &mark, 4);
      page->SetDirty();
      page->Unlock();
    }
    file->Close();
  }
  CrashDisk::Images const base = disk.LiveImages();
  uint32_t failures = 0;
  for (uint64_t later = 1; later <= 3; ++later)
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE("write " + std::to_string(k) + " and the " + std::to_string(later) + ". after it fail");
      disk.Load(base);
      smart_ptr<PageFile> file(new PageFile(smart_ptr<I_File>(new CrashFile(disk, "pages")), 4096));
      file->Open();
      file->InitOnOpen();
      disk.PlanFailuresAt(k, later);
      uint32_t const code = test::ErrorOf([&] { file->MakeNewLogicalPage(kFull + 1); });
      bool const met = disk.get_Attempts() >= k;
      disk.PlanFailureAt(0);
      if (!met) break;
      ++failures;
      EXPECT_EQ(code, uint32_t{ERR_OS_FILE});
      expectPages(*file, "after the failure");
      uint32_t const count = file->get_LogicalPageCount();
      EXPECT_EQ(test::ErrorOf([&] { file->Flush(); }), 0u) << "the next flush";
      expectPages(*file, "after the next flush");
      file->Close();
      smart_ptr<PageFile> reopened(new PageFile(smart_ptr<I_File>(new CrashFile(disk, "pages")), 4096));
      reopened->Open();
      reopened->InitOnOpen();
      EXPECT_EQ(reopened->get_LogicalPageCount(), count) << "opened again";
      expectPages(*reopened, "opened again");
      EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_None)) << "opened again";
      reopened->Close();
    }
  EXPECT_GT(failures, 6u) << "the growth met too few failing writes";
}

// A page file whose header write is refused once its bytes wait in the
// file's buffer, while the growth of its inventory counts the new inventory
// page, and the disk's next write with it: the entry of the page that moved
// goes back to the page's old place in memory though the disk refused that
// too, and the next flush writes the header and the entry.
class HeaderRefusingPageFile final : public PageFile {
 public:
  HeaderRefusingPageFile(CrashDisk& disk, smart_ptr<I_File> file)
      : PageFile(std::move(file), 4096), mDisk(disk) {}
  uint32_t WriteHeader() override {
    uint32_t const size = PageFile::WriteHeader();
    if (mRefuse) {
      mRefuse = false;
      put_HeaderChanged(true);
      mDisk.PlanFailureAt(1);
      throw xOSFileError(ERR_OS_FILE, "pages");
    }
    return size;
  }
  bool mRefuse = false;

 private:
  CrashDisk& mDisk;
};

TEST(PageFileGrowthFailureTest, AMovedEntryWhoseWayBackIsRefusedStillNamesThePage) {
  CrashDisk disk;
  MakeFullPageFile(disk);
  smart_ptr<HeaderRefusingPageFile> file(
      new HeaderRefusingPageFile(disk, smart_ptr<I_File>(new CrashFile(disk, "pages"))));
  file->Open();
  file->InitOnOpen();
  file->mRefuse = true;
  EXPECT_EQ(test::ErrorOf([&] { file->MakeNewLogicalPage(kFullInventory + 1); }), uint32_t{ERR_OS_FILE});
  disk.PlanFailureAt(0);
  EXPECT_EQ(file->get_LogicalPageCount(), kFullInventory);
  EXPECT_EQ(FirstPageMarkOf(*file), kFirstPageMark) << "after the failure";
  EXPECT_EQ(test::ErrorOf([&] { file->Flush(); }), 0u) << "the next flush";
  file->Close();
  smart_ptr<PageFile> reopened(new PageFile(smart_ptr<I_File>(new CrashFile(disk, "pages")), 4096));
  reopened->Open();
  reopened->InitOnOpen();
  EXPECT_EQ(reopened->get_LogicalPageCount(), kFullInventory) << "opened again";
  EXPECT_EQ(FirstPageMarkOf(*reopened), kFirstPageMark) << "opened again";
  EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_None)) << "opened again";
  reopened->Close();
}

// ---------------------------------------------------------------- VarChar file

std::string ValueOf(VarCharFile& file, uint32_t recID) {
  std::string value(4096, '\0');
  value.resize(file.ReadValue(recID, value.data(), 4096));
  return value;
}

// A value as its first byte and its length, to keep failures short.
std::string Shape(std::string const& value) {
  return value.empty() ? "empty" : value.substr(0, 1) + " x " + std::to_string(value.size());
}

// Record r reads values[r], from record 1 on.
void ExpectRecords(VarCharFile& file, std::span<std::string const> values, char const* where) {
  for (uint32_t r = 1; r < values.size(); ++r) {
    std::string const value = ValueOf(file, r);
    EXPECT_TRUE(value == values[r]) << where << ", record " << r << ": " << Shape(value) << " instead of "
                                    << Shape(values[r]);
  }
}

class VarCharWriteFailureTest : public ::testing::TestWithParam<bool> {
 protected:
  // Records 1 and 2 on page 1, 3 and 4 on page 2; segments of the size
  // given, so that a file may grow without a new one.
  void MakeFile(uint32_t segmentSize = 4096) {
    mFile = nullptr;
    mRef = nullptr;
    mVolume = std::make_unique<FailingVolume>(GetParam(), false, segmentSize);
    mFile = Over(mVolume->mFile, true);
    for (uint32_t r = 1; r <= 4; ++r) Put(r, std::string(1500, static_cast<char>('a' + r)));
    mFile->Flush();
    mRef->Flush();
  }
  smart_ptr<VarCharFile> Over(smart_ptr<I_File> const& file, bool create) {
    smart_ptr<VarCharFile> varChar(new VarCharFile(file));
    if (create) {
      varChar->Create();
      smart_ptr<I_File> ref = mVolume->mVolume->CreateEmbeddedFile(78);
      mRef = smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(ref, 1));
      mRef->Create();
    } else {
      varChar->Open();
    }
    varChar->put_RefFile(mRef);
    varChar->put_FieldInfo(3, "name");
    return varChar;
  }
  void Put(uint32_t recID, std::string const& value) {
    mFile->WriteValue(recID, value.data(), static_cast<uint32_t>(value.size()));
    mValues[recID] = value;
  }
  void ExpectValues(VarCharFile& file, char const* where) {
    ExpectRecords(file, std::span<std::string const>(mValues, 5), where);
  }

  std::unique_ptr<FailingVolume> mVolume;
  smart_ptr<VarCharFile> mFile;
  smart_ptr<LogicalFile_Imp> mRef;
  std::string mValues[6];
};

TEST_P(VarCharWriteFailureTest, AFailedWriteBackKeepsTheValuesInTheirHeldForm) {
  auto change = [&] {
    Put(1, std::string(1500, 'X'));
    Put(3, std::string(1400, 'Y'));
    mFile->Flush();
  };
  uint32_t failures = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    MakeFile();
    if (!FailsAt(mVolume->mDisk, k, change)) break;
    ++failures;
    ExpectValues(*mFile, "after the failure");
    mFile->Flush();
    ExpectValues(*mFile, "after the next flush");
    mFile->get_VarCharPage()->Clear();
    mFile->LogicalFile_Imp::Close();
    smart_ptr<VarCharFile> reopened = Over(mVolume->mFile, false);
    ExpectValues(*reopened, "opened again");
    VarCharTableView table{[](uint32_t) { return true; }, 4};
    EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_None, &table, 4096));
  }
  EXPECT_GE(failures, 2u) << "the change met no failing write";
}

// A value appended past a full last page starts a new page, whose first
// record id goes into the ref file. Whichever write of that fails, the
// append reports it, the table's undo (cutting the file back to its old
// count) leaves the records before it as they were, the append then works,
// and the file opened again reads every value and passes its diagnosis.
TEST_P(VarCharWriteFailureTest, AnAppendPastAFullPageThatFailsLeavesTheRecordsBeforeIt) {
  std::string const fifth(1500, 'f');
  uint32_t failures = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    // The new page and its first id fit the segments the files have: the
    // writes that fail are the files' own.
    MakeFile(64 * 1024);
    ASSERT_EQ(mFile->get_LogicalPageCount(), 2u);
    bool const failed = FailsAt(mVolume->mDisk, k, [&] {
      mFile->WriteValue(5, fifth.data(), static_cast<uint32_t>(fifth.size()));
      mFile->Flush();
    });
    if (!failed) {
      EXPECT_EQ(ValueOf(*mFile, 5), fifth);
      break;
    }
    ++failures;
    ASSERT_EQ(test::ErrorOf([&] { mFile->SetRecordCount(4); }), 0u) << "the undo";
    EXPECT_EQ(mFile->get_RecordCount(), 4u) << "after the undo";
    ExpectValues(*mFile, "after the undo");
    Put(5, fifth);
    mFile->Flush();
    mRef->Flush();
    mFile->get_VarCharPage()->Clear();
    mFile->LogicalFile_Imp::Close();
    smart_ptr<VarCharFile> reopened = Over(mVolume->mFile, false);
    ExpectValues(*reopened, "opened again");
    EXPECT_EQ(ValueOf(*reopened, 5), fifth) << "opened again";
    EXPECT_EQ(reopened->get_RecordCount(), 5u) << "opened again";
    VarCharTableView table{[](uint32_t) { return true; }, 5};
    EXPECT_TRUE(reopened->Diagnose(nullptr, kVerbose_None, &table, 4096));
  }
  EXPECT_GE(failures, 2u) << "the append met no failing write";
}

INSTANTIATE_TEST_SUITE_P(Orders, VarCharWriteFailureTest, ::testing::Values(false, true), test::OrderName);

// A value that grows past its page's free space splits the page: the records
// after the split point move onto a new page. Whichever write of that fails,
// with the files written at once or through caches, the failed write's undo
// (the old value written back) leaves every other record as it was, the file
// passes its diagnosis, the write then works, and the file opened again holds
// every value.
class VarCharSplitFailureTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  static constexpr uint32_t kRecords = 6;

  // Records 1 to 3 fill page 1, 4 to 6 page 2, with 186 bytes left on each.
  // Written at once, the files' writes fail within segments they have;
  // through caches, a new page also asks the volume for a segment, as a
  // full disk refuses it.
  void MakeFile() {
    mFile = nullptr;
    mRef = nullptr;
    auto const [swapped, cached] = GetParam();
    mVolume = std::make_unique<FailingVolume>(swapped, cached, cached ? 4096 : 64 * 1024);
    mFile = smart_ptr<VarCharFile>(new VarCharFile(mVolume->mFile));
    mFile->Create();
    mRef = smart_ptr<LogicalFile_Imp>(new LogicalFile_Imp(mVolume->mVolume->CreateEmbeddedFile(78), 1));
    mRef->Create();
    Attach(*mFile);
    for (uint32_t r = 1; r <= kRecords; ++r) Put(*mFile, r, std::string(1300, static_cast<char>('a' + r)));
    Flush(*mFile);
  }
  void Attach(VarCharFile& file) {
    file.put_RefFile(mRef);
    file.put_FieldInfo(3, "name");
  }
  void Put(VarCharFile& file, uint32_t recID, std::string const& value) {
    file.WriteValue(recID, value.data(), static_cast<uint32_t>(value.size()));
    mValues[recID] = value;
  }
  void Flush(VarCharFile& file) {
    file.Flush();
    mRef->Flush();
  }
  smart_ptr<VarCharFile> Reopened() {
    Flush(*mFile);
    mFile->get_VarCharPage()->Clear();
    mFile->LogicalFile_Imp::Close();
    smart_ptr<VarCharFile> reopened(new VarCharFile(mVolume->mFile));
    reopened->Open();
    Attach(*reopened);
    return reopened;
  }
  void ExpectSound(VarCharFile& file, char const* where) {
    ExpectRecords(file, mValues, where);
    VarCharTableView table{[](uint32_t) { return true; }, kRecords};
    EXPECT_TRUE(file.Diagnose(nullptr, kVerbose_None, &table, 4096)) << where;
  }

  std::unique_ptr<FailingVolume> mVolume;
  smart_ptr<VarCharFile> mFile;
  smart_ptr<LogicalFile_Imp> mRef;
  std::string mValues[kRecords + 1];
};

TEST_P(VarCharSplitFailureTest, AGrowthThatSplitsAPageAndFailsLosesNoOtherValue) {
  // The first page, before another; the last page. Either split moves the
  // grown record and the one after it.
  for (uint32_t const grown : {2u, 5u}) {
    std::string const value(1500, 'X');
    uint32_t failures = 0;
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE("record " + std::to_string(grown) + " grows, write " + std::to_string(k) + " fails");
      MakeFile();
      ASSERT_EQ(mFile->get_LogicalPageCount(), 2u);
      std::string const old = mValues[grown];
      bool const failed = FailsAt(mVolume->mDisk, k, [&] {
        mFile->WriteValue(grown, value.data(), static_cast<uint32_t>(value.size()));
        Flush(*mFile);
      });
      if (!failed) {
        mValues[grown] = value;
        ExpectSound(*mFile, "without a failure");
        EXPECT_EQ(mFile->get_LogicalPageCount(), 3u) << "the growth split a page";
        break;
      }
      ++failures;
      EXPECT_EQ(test::ErrorOf([&] { Put(*mFile, grown, old); }), 0u) << "the undo";
      ExpectSound(*mFile, "after the undo");
      EXPECT_EQ(test::ErrorOf([&] { Put(*mFile, grown, value); }), 0u) << "the next write";
      ExpectSound(*mFile, "after the next write");
      smart_ptr<VarCharFile> reopened = Reopened();
      ExpectSound(*reopened, "opened again");
    }
    EXPECT_GE(failures, 2u) << "the growth of record " << grown << " met no failing write";
  }
}

INSTANTIATE_TEST_SUITE_P(OrdersAndCaches, VarCharSplitFailureTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](::testing::TestParamInfo<std::tuple<bool, bool>> const& row) {
                           return std::string(std::get<0>(row.param) ? "Swapped" : "Native") +
                                  (std::get<1>(row.param) ? "Cached" : "Uncached");
                         });

}  // namespace
}  // namespace tqr
