// Pages read in place: an iterator's view of a cached page, page-file pages
// that hold the cache's bytes instead of a copy while a reader works, and
// the copy a writer gets before it changes a byte (a VarChar page changes
// the cache's bytes once the cache made it dirty), so that the journal
// still receives every page's old bytes before the page changes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "tests/support/error_of.h"
#include "tests/zkernel/storage/cache/cache_fixture.h"
#include "zkernel/storage/cache/file_iterator_cached.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zkernel/storage/records/page_file.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::test {
namespace page_in_place_test {
namespace {

// A VarChar file and its reference file over files of the cache, holding
// "xyz" for records 1 to 3, flushed through the cache to the file.
struct ThreeValues {
  smart_ptr<FakeEmbeddedFile> file;
  smart_ptr<VarCharFile> values;
  smart_ptr<LogicalFile_Imp> ref;
  void Close() {
    values->Close();
    ref->Close();
  }
};

class PageInPlaceTest : public CacheFixture {
 protected:
  ThreeValues WriteThreeValues() {
    ThreeValues made{MakeFile(), nullptr, nullptr};
    made.values = new VarCharFile(made.file);
    made.values->Create();
    made.ref = new LogicalFile_Imp(MakeFile(), 1);
    made.ref->Create();
    made.values->put_RefFile(made.ref);
    for (uint32_t recID = 1; recID <= 3; ++recID) made.values->WriteValue(recID, "xyz", 3);
    made.values->Flush();
    mCache->Flush(AspectOf(made.file), true);
    return made;
  }
};

// Loads 20 pages of another file: more than the cache holds, so every page
// nobody pins goes.
void Crowd(Cache& cache, smart_ptr<FakeEmbeddedFile> const& other) {
  for (uint32_t i = 0; i < 20; ++i)
    cache.GetPage(GetCachedAspect(other.get()).get(), uint64_t{i} * 4096, kZAccessRead);
}

TEST_F(PageInPlaceTest, AViewIsTheCachesPageAndKeepsItWhilePinned) {
  auto file = MakeFile(std::string(8192, 'a'));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->put_Position(4096 + 17);
  PageView view = iterator->ViewPage();
  ASSERT_NE(view.mData, nullptr);
  ASSERT_TRUE(view.mPage);
  EXPECT_EQ(view.mPage->mOffset, 4096u);
  EXPECT_EQ(view.mData, mCache->PtrOf(view.mPage.get()));
  // A read changes nothing, and a view counts as no locked page.
  EXPECT_EQ(view.mPage->mDirty.load(), 0);
  EXPECT_EQ(mCache->get_LockedPageCount(), 0u);
  // A write through the iterator shows through the view: it is the same page.
  iterator->put_Position(4096);
  iterator->Write("Q", 1);
  EXPECT_EQ(view.mData[0], 'Q');
  iterator->put_Position(0);
  auto other = MakeFile(std::string(20 * 4096, 'v'));
  Crowd(*mCache, other);
  EXPECT_EQ(view.mPage->mFile, AspectOf(file));
  EXPECT_EQ(view.mData[1], 'a');
  PageHeader* page = view.mPage.get();
  view = PageView();
  EXPECT_EQ(page->mPinCount.load(), 0);
  Crowd(*mCache, other);
  EXPECT_TRUE(mCache->Diagnoze());
  iterator->Flush();
  EXPECT_EQ(file->bytes().substr(4096, 2), "Qa");
}

TEST_F(PageInPlaceTest, FilesOutsideACacheGiveNoView) {
  smart_ptr<File_RAM> ram(new File_RAM);
  ram->Create();
  ram->Write(std::string(100, 'r').data(), 0, 100);
  smart_ptr<FakeEmbeddedFile> plain(new FakeEmbeddedFile);
  plain->put_Bytes(std::string(100, 'p'));
  for (smart_ptr<I_File> const& file : {smart_ptr<I_File>(ram), smart_ptr<I_File>(plain)}) {
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    EXPECT_EQ(iterator->ViewPage().mData, nullptr);
  }
  // An iterator that may not read gives none either.
  auto cached = MakeFile(std::string(100, 'c'));
  EXPECT_EQ(MakeNewFileIterator(5, cached)->ViewPage().mData, nullptr);
}

// A page file over a cached fake file, with one logical page of marks.
class PageFileInPlaceTest : public CacheFixture {
 protected:
  PageFileInPlaceTest() : mFile(MakeFile()), mPages(new PageFile(mFile, 4096)) {
    mPages->Create();
    mPages->MakeNewLogicalPage(1);
    Page* page = mPages->get_Page(1);
    page->LoadLogicalPage(1);
    std::memcpy(page->get_Data(), "old!", 4);
    page->SetDirty();
    page->Unlock();
    mPages->Flush();
    mCache->Flush(AspectOf(mFile), true);
    mVolume->ForgetJournal();
  }
  static constexpr uint64_t kPageOffset = 8192;  // logical page 1
  std::string CachedBytes(uint32_t count) {
    PageHeader_Ptr cached = mCache->GetPage(AspectOf(mFile), kPageOffset, kZAccessRead);
    return PageText(cached, 0, count);
  }

  smart_ptr<FakeEmbeddedFile> mFile;
  smart_ptr<PageFile> mPages;
};

TEST_F(PageFileInPlaceTest, AReaderHoldsTheCachesBytesAndWritesNothing) {
  Page* page = mPages->get_Page(1);
  {
    StPageInPlace inPlace(page);
    ASSERT_TRUE(page->LoadLogicalPage(1));
  }
  EXPECT_TRUE(page->get_IsInPlace());
  EXPECT_FALSE(page->get_InPlaceLoads());
  EXPECT_EQ(std::string(page->get_Data(), 4), "old!");
  // A change made through the file since the load shows: no stale copy.
  mPages->Write("new", kPageOffset, 3);
  EXPECT_EQ(std::string(page->get_Data(), 4), "new!");
  mCache->Flush(AspectOf(mFile), true);
  uint32_t const writes = mFile->get_WriteCount();
  page->Unlock();
  mPages->Flush();
  EXPECT_EQ(mFile->get_WriteCount(), writes);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 0u);
  EXPECT_TRUE(mCache->Diagnoze());
}

// Each way a writer reaches a page that a reader left in place: the change
// goes to a copy, the cache's page changes only when the page is written
// back through the file, and the journal is handed the old bytes.
TEST_F(PageFileInPlaceTest, AWriterOfAPageHeldInPlaceChangesACopy) {
  for (bool const dirtyFirst : {true, false}) {
    SCOPED_TRACE(dirtyFirst ? "SetDirty before the change" : "HoldCopy before the change");
    mVolume->ForgetJournal();
    Page* page = mPages->get_Page(1);
    {
      StPageInPlace inPlace(page);
      ASSERT_TRUE(page->LoadLogicalPage(1));
    }
    ASSERT_TRUE(page->get_IsInPlace());
    std::string const before = CachedBytes(4);
    if (dirtyFirst)
      page->SetDirty();
    else
      page->HoldCopy();
    EXPECT_FALSE(page->get_IsInPlace());
    page->get_Data()[0] = dirtyFirst ? 'D' : 'H';
    if (!dirtyFirst) page->SetDirty();
    EXPECT_EQ(CachedBytes(4), before);
    page->Unlock();
    EXPECT_EQ(CachedBytes(1), dirtyFirst ? "D" : "H");
    std::map<uint64_t, std::string> const journaled = mVolume->journaled();
    ASSERT_EQ(journaled.count(kPageOffset), 1u);
    EXPECT_EQ(journaled.at(kPageOffset).substr(0, 4), before);
    mPages->Flush();
    mCache->Flush(AspectOf(mFile), true);
    EXPECT_EQ(mFile->bytes().substr(kPageOffset, 1), dirtyFirst ? "D" : "H");
    EXPECT_EQ(mFile->get_WritesAheadOfJournal(), 0u);
  }
}

TEST_F(PageFileInPlaceTest, PagesOfTheOtherByteOrderAreCopied) {
  // A VarChar page turns its offsets into the processor's order as it
  // loads: in a swapped volume its bytes are never the cache's own.
  for (bool const swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "native");
    smart_ptr<FakeVolume> volume(new FakeVolume);
    volume->mNeedSwap = swapped;
    auto file = MakeFile({}, nullptr, volume.get());
    auto refRaw = MakeFile({}, nullptr, volume.get());
    smart_ptr<VarCharFile> values(new VarCharFile(file));
    values->Create();
    smart_ptr<LogicalFile_Imp> ref(new LogicalFile_Imp(refRaw, 1));
    ref->Create();
    values->put_RefFile(ref);
    values->WriteValue(1, "abc", 3);
    values->WriteValue(2, "de", 2);
    values->Flush();
    char buffer[8] = {};
    ASSERT_EQ(values->ReadValue(2, buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "de");
    EXPECT_EQ(values->get_VarCharPage()->get_IsInPlace(), !swapped);
    values->Close();
    ref->Close();
  }
}

// A VarChar value read in place, then the record count cut: the cut writes
// the item count before it marks the page dirty, so it must work in a copy
// of its own, or the journal would be handed the page already cut.
TEST_F(PageInPlaceTest, AVarCharPageReadInPlaceIsJournaledWholeBeforeACut) {
  ThreeValues made = WriteThreeValues();
  auto& [file, values, ref] = made;
  mVolume->ForgetJournal();
  uint64_t const page = 8192;
  std::string const before = file->bytes().substr(page, 4096);
  char buffer[8] = {};
  ASSERT_EQ(values->ReadValue(3, buffer, sizeof buffer), 3u);
  ASSERT_TRUE(values->get_VarCharPage()->get_IsInPlace());
  EXPECT_EQ(values->SetRecordCount(2), 3u);
  std::map<uint64_t, std::string> const journaled = mVolume->journaled();
  ASSERT_EQ(journaled.count(page), 1u);
  // The item count stands in the page's last two bytes.
  EXPECT_EQ(journaled.at(page).substr(4094), before.substr(4094));
  EXPECT_TRUE(journaled.at(page) == before);
  EXPECT_EQ(values->get_RecordCount(), 2u);
  // A value written after a read in place reaches the file as well.
  ASSERT_EQ(values->ReadValue(1, buffer, sizeof buffer), 3u);
  values->WriteValue(1, "pq", 2);
  values->Flush();
  mCache->Flush(AspectOf(file), true);
  EXPECT_EQ(file->bytes().substr(page, 5), "pqxyz");
  EXPECT_EQ(file->get_WritesAheadOfJournal(), 0u);
  values->Close();
  ref->Close();
}

// A VarChar page read in place is checked once while its cached bytes stay
// as they are. Each way its bytes can change since that check makes the
// next read check it again, so a damaged page is still refused.
TEST_F(PageInPlaceTest, AVarCharPageCheckedOnceIsCheckedAgainAfterItsBytesChange) {
  enum class Change { kWriteThroughTheFile, kWriteThenFlush, kReloadFromDisk };
  struct Case {
    char const* mName;
    Change mChange;
  };
  Case const cases[] = {
      {"a write through the file", Change::kWriteThroughTheFile},
      {"a write, then a flush that leaves the page clean", Change::kWriteThenFlush},
      {"damaged bytes on disk, loaded again after an eviction", Change::kReloadFromDisk},
  };
  uint64_t const page = 8192;  // logical page 1
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    ThreeValues made = WriteThreeValues();
    auto& [file, values, ref] = made;
    char buffer[8] = {};
    ASSERT_EQ(values->ReadValue(2, buffer, sizeof buffer), 3u);
    ASSERT_TRUE(values->get_VarCharPage()->get_IsInPlace());
    EXPECT_EQ(static_cast<int>(mCache->GetPage(AspectOf(file), page, kZAccessRead)->mCheckedSound.load()), 1);
    // The second read of a checked page is still sound.
    values->get_VarCharPage()->Clear();
    ASSERT_EQ(values->ReadValue(3, buffer, sizeof buffer), 3u);
    values->get_VarCharPage()->Clear();
    // e[1] past the data end of the page.
    uint16_t const bad = 4000;
    switch (c.mChange) {
      case Change::kWriteThroughTheFile:
        values->Write(reinterpret_cast<char const*>(&bad), page + 4096 - 6, 2);
        break;
      case Change::kWriteThenFlush:
        values->Write(reinterpret_cast<char const*>(&bad), page + 4096 - 6, 2);
        values->Flush();
        mCache->Flush(AspectOf(file), true);
        EXPECT_EQ(mCache->GetPage(AspectOf(file), page, kZAccessRead)->mDirty.load(), 0);
        break;
      case Change::kReloadFromDisk: {
        std::string bytes = file->bytes();
        std::memcpy(&bytes[page + 4096 - 6], &bad, 2);
        file->put_Bytes(bytes);
        // More pages than the cache holds: one of them takes the frame the
        // checked page left, and starts unchecked as every loaded page does.
        auto other = MakeFile(std::string(20 * 4096, 'v'));
        for (uint32_t i = 0; i < 20; ++i) {
          PageHeader_Ptr loaded = mCache->GetPage(AspectOf(other), uint64_t{i} * 4096, kZAccessRead);
          EXPECT_EQ(static_cast<int>(loaded->mCheckedSound.load()), 0) << "page " << i;
        }
        break;
      }
    }
    for (uint32_t recID : {1u, 2u}) {
      SCOPED_TRACE(recID);
      EXPECT_EQ(ErrorOf([&, &values = values] { values->ReadValue(recID, buffer, sizeof buffer); }),
                ERR_INTERNAL_VARCHAR_CORRUPTED);
      EXPECT_FALSE(values->get_VarCharPage()->get_IsSound());
      values->get_VarCharPage()->Clear();
    }
    values->Close();
    ref->Close();
  }
}

// VarChar values written where a page is held in place: each write changes
// the cache's page at once, which the journal was handed whole before the
// change, and a write after a flush (and in a new transaction) makes the
// clean page dirty and journaled again, so that the next flush writes it.
TEST_F(PageInPlaceTest, AVarCharWriteChangesTheCachesPageAfterItsJournalImage) {
  ThreeValues made = WriteThreeValues();
  auto& [file, values, ref] = made;
  uint64_t const page = 8192;
  struct Round {
    uint32_t recID;
    char const* value;
    char const* items;
  };
  // A shorter value, then an emptied one, as a DELETE leaves it.
  Round const rounds[] = {{2, "ab", "xyzabxyz"}, {1, "", "abxyz"}};
  for (Round const& round : rounds) {
    SCOPED_TRACE(round.items);
    mVolume->ForgetJournal();
    std::string const before = file->bytes().substr(page, 4096);
    values->WriteValue(round.recID, round.value, static_cast<uint32_t>(std::strlen(round.value)));
    EXPECT_TRUE(values->get_VarCharPage()->get_IsInPlace());
    std::string const items = round.items;
    {
      PageHeader_Ptr cached = mCache->GetPage(AspectOf(file), page, kZAccessRead);
      EXPECT_EQ(PageText(cached, 0, static_cast<uint32_t>(items.size())), items);
      EXPECT_NE(cached->mDirty.load(), 0);
    }
    std::map<uint64_t, std::string> const journaled = mVolume->journaled();
    ASSERT_EQ(journaled.count(page), 1u);
    EXPECT_TRUE(journaled.at(page) == before);
    char buffer[8] = {};
    EXPECT_EQ(values->ReadValue(round.recID, buffer, sizeof buffer), std::strlen(round.value));
    EXPECT_EQ(std::string(buffer), round.value);
    values->Flush();
    mCache->Flush(AspectOf(file), true);
    EXPECT_EQ(file->bytes().substr(page, items.size()), items);
    EXPECT_EQ(file->get_WritesAheadOfJournal(), 0u);
  }
  values->Close();
  ref->Close();
}

// A page held in place across a flush of the cache alone (the VarChar file
// keeps it, as a bulk INSERT across a commit does): the flush leaves it
// clean, so the next write in place makes it dirty and journaled again.
TEST_F(PageInPlaceTest, AVarCharPageHeldAcrossACacheFlushIsJournaledAgain) {
  ThreeValues made = WriteThreeValues();
  auto& [file, values, ref] = made;
  uint64_t const page = 8192;
  values->WriteValue(2, "ab", 2);
  ASSERT_TRUE(values->get_VarCharPage()->get_IsInPlace());
  mCache->Flush(AspectOf(file), true);
  mVolume->ForgetJournal();
  std::string const before = file->bytes().substr(page, 4096);
  values->WriteValue(3, "q", 1);
  EXPECT_TRUE(values->get_VarCharPage()->get_IsInPlace());
  {
    PageHeader_Ptr cached = mCache->GetPage(AspectOf(file), page, kZAccessRead);
    EXPECT_NE(cached->mDirty.load(), 0);
  }
  std::map<uint64_t, std::string> const journaled = mVolume->journaled();
  ASSERT_EQ(journaled.count(page), 1u);
  EXPECT_TRUE(journaled.at(page) == before);
  values->Flush();
  mCache->Flush(AspectOf(file), true);
  EXPECT_EQ(file->get_WritesAheadOfJournal(), 0u);
  EXPECT_NE(file->bytes().substr(page, 4096), before);
  char buffer[8] = {};
  EXPECT_EQ(values->ReadValue(3, buffer, sizeof buffer), 1u);
  EXPECT_EQ(std::string(buffer), "q");
  values->Close();
  ref->Close();
}

// The record count grown where the last page is not held (a read of
// another file or page let it go, as each new column's count of the schema
// does): the page is loaded and grown in the cache's own bytes, which the
// journal was handed whole first, and the next flush writes the growth.
TEST_F(PageInPlaceTest, AVarCharRecordCountGrowsTheCachesPageAfterItsJournalImage) {
  ThreeValues made = WriteThreeValues();
  auto& [file, values, ref] = made;
  uint64_t const page = 8192;
  for (uint32_t const count : {5u, 6u}) {
    SCOPED_TRACE(count);
    mVolume->ForgetJournal();
    values->get_VarCharPage()->Clear();
    std::string const before = file->bytes().substr(page, 4096);
    EXPECT_EQ(values->SetRecordCount(count), count == 5 ? 3u : 5u);
    EXPECT_TRUE(values->get_VarCharPage()->get_IsInPlace()) << "grown in the cache's bytes";
    std::map<uint64_t, std::string> const journaled = mVolume->journaled();
    ASSERT_EQ(journaled.count(page), 1u);
    EXPECT_TRUE(journaled.at(page) == before);
    EXPECT_EQ(values->get_RecordCount(), count);
    values->Flush();
    mCache->Flush(AspectOf(file), true);
    EXPECT_EQ(file->get_WritesAheadOfJournal(), 0u);
    uint16_t stored = 0;
    std::memcpy(&stored, file->bytes().data() + page + 4094, 2);
    EXPECT_EQ(stored, count) << "the item count on the disk";
    char buffer[8] = {};
    EXPECT_EQ(values->ReadValue(3, buffer, sizeof buffer), 3u);
    EXPECT_EQ(values->ReadValue(count, buffer, sizeof buffer), 0u);
  }
  values->Close();
  ref->Close();
}

}  // namespace
}  // namespace page_in_place_test
}  // namespace tqr::test
