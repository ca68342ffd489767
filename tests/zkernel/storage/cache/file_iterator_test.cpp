#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/zkernel/storage/cache/cache_fixture.h"
#include "zkernel/storage/cache/file_iterator_cached.h"
#include "zkernel/storage/cache/file_iterator_not_cached.h"
#include "zkernel/storage/cache/file_iterator_ram.h"
#include "zkernel/storage/cache/formula_with_predicate.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/threads/thread_pool.h"
#include "zshared/values/sets/array_set.h"

namespace tqr::test {
namespace {

using FileIteratorTest = CacheFixture;

smart_ptr<File_RAM> MakeRamFile(std::string const& bytes) {
  smart_ptr<File_RAM> file(new File_RAM);
  file->Create();
  if (!bytes.empty()) file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  return file;
}

TEST_F(FileIteratorTest, FactoryChoosesByFileAndKind) {
  auto cached = MakeFile();
  for (uint32_t kind = 1; kind <= 6; ++kind) {
    SCOPED_TRACE(kind);
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(kind, cached);
    ASSERT_TRUE(iterator);
    EXPECT_NE(dynamic_cast<FileIterator_Cached_Base*>(iterator.get()), nullptr);
    EXPECT_EQ(iterator->get_CanRead(), kind <= 4);
    EXPECT_EQ(iterator->get_CanWrite(), kind <= 2 || kind >= 5);
    EXPECT_EQ(iterator->get_Position(), 0u);
  }
  EXPECT_FALSE(MakeNewFileIterator(7, cached));
  EXPECT_FALSE(MakeNewFileIterator(0, cached));
  EXPECT_NE(dynamic_cast<FileIterator_RAM*>(MakeNewFileIterator(1, MakeRamFile("")).get()), nullptr);
  smart_ptr<FakeEmbeddedFile> plain(new FakeEmbeddedFile);
  EXPECT_NE(dynamic_cast<FileIterator_NotCached*>(MakeNewFileIterator(1, plain).get()), nullptr);
}

TEST_F(FileIteratorTest, WriteAcrossAPageEnd) {
  auto file = MakeFile();
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->put_Position(4095);
  iterator->Write("AB", 2);
  EXPECT_EQ(iterator->get_Position(), 4097u);
  EXPECT_GE(file->get_Length(), 4097u);
  File_Aspect_Cached* aspect = AspectOf(file);
  PageHeader_Ptr first = mCache->GetPage(aspect, 0, kZAccessRead);
  PageHeader_Ptr second = mCache->GetPage(aspect, 4096, kZAccessRead);
  EXPECT_EQ(first->mLength, 4096u);
  EXPECT_EQ(PageText(first, 4095, 1), "A");
  EXPECT_EQ(PageText(second, 0, 1), "B");
  EXPECT_EQ(second->mLength, 1u);
  iterator->Flush();
  EXPECT_EQ(file->bytes().substr(4095, 2), "AB");
}

// A page of a page file starts 8 bytes into a cache page: its write past
// the file's end fills the tail of one page and the head of the next, and
// both must hold zeros wherever it wrote nothing, also on pages that held
// another file's bytes before.
TEST_F(FileIteratorTest, AWriteOverTwoPagesPastTheEndLeavesZerosWhereItWroteNothing) {
  for (bool const soiled : {false, true}) {
    SCOPED_TRACE(soiled ? "pages used before" : "fresh pages");
    mCache = std::make_unique<Cache>(kCacheBytes, 4096, Cache::kDataCache);
    if (soiled) SoilEveryPage();
    auto file = MakeFile();
    {
      smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
      std::string const page(4096, 'p');
      ASSERT_EQ(iterator->WriteAt(4096 + 8, page.data(), 4096), 4096u);
      // A few bytes more on the current page.
      ASSERT_EQ(iterator->Write("tail", 4), 4u);
      iterator->Flush();
    }
    EXPECT_EQ(file->get_Length(), 8192u + 12);
    File_Aspect_Cached* aspect = AspectOf(file);
    PageHeader_Ptr first = mCache->GetPage(aspect, 0, kZAccessRead);
    PageHeader_Ptr second = mCache->GetPage(aspect, 4096, kZAccessRead);
    PageHeader_Ptr third = mCache->GetPage(aspect, 8192, kZAccessRead);
    EXPECT_EQ(PageText(first, 0, 4096), std::string(4096, '\0'));
    EXPECT_EQ(PageText(second, 0, 4096), std::string(8, '\0') + std::string(4088, 'p'));
    EXPECT_EQ(third->mLength, 12u);
    EXPECT_EQ(PageText(third, 0, 4096), std::string(8, 'p') + "tail" + std::string(4084, '\0'));
    EXPECT_EQ(file->bytes(), std::string(4096 + 8, '\0') + std::string(4096, 'p') + "tail");
  }
}

// A reader that keeps what it read of a file trusts it while the file's
// change stamp stands: every step that may change the file's bytes moves
// it, and the cache's own traffic (loads, write-backs, eviction) does not.
TEST_F(FileIteratorTest, TheChangeStampMovesWithEveryChangeOfTheBytesAndNothingElse) {
  auto file = MakeFile(std::string(20 * 4096, 's'));
  File_Aspect_Cached* aspect = AspectOf(file);
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  char bytes[8] = {};
  struct Step {
    char const* mName;
    bool mMoves;
    std::function<void()> mDo;
  };
  std::vector<Step> const steps{
      {"a read through an iterator", false,
       [&] {
         iterator->put_Position(16);
         iterator->Read(bytes, 8);
       }},
      {"a page read from the cache", false, [&] { mCache->GetPage(aspect, 4096, kZAccessRead); }},
      {"a first write on a page", true,
       [&] {
         iterator->put_Position(100);
         iterator->Write("abcd", 4);
       }},
      {"a further write on the page, now dirty", true, [&] { iterator->Write("efgh", 4); }},
      {"a write back", false, [&] { mCache->Flush(aspect, true); }},
      {"a page marked dirty again", true,
       [&] { mCache->SetPageDirty(mCache->GetPage(aspect, 0, kZAccessRead)); }},
      {"its write back", false, [&] { iterator->Flush(); }},
      {"eviction of every page", false,
       [&] {
         iterator->ReleasePage();
         for (uint32_t i = 0; i < 20; ++i) mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead);
       }},
      {"a page asked for writing", true, [&] { mCache->GetPage(aspect, 8192, kZAccessWrite); }},
      {"its change dropped unwritten", true, [&] { mCache->FreePagesOf(aspect, false); }},
      {"the file cut", true, [&] { mCache->FreePagesPastLengthOf(aspect, 5000); }},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.mName);
    uint64_t const before = aspect->get_ChangeStamp();
    step.mDo();
    EXPECT_EQ(aspect->get_ChangeStamp() != before, step.mMoves);
  }
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(FileIteratorTest, PositionInTheSamePageKeepsThePage) {
  auto file = MakeFile(std::string(3 * 4096, 'x'));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  auto* cached = dynamic_cast<FileIterator_Cached_Base*>(iterator.get());
  char byte;
  // The second read in a page makes it current.
  iterator->Read(&byte, 1);
  iterator->Read(&byte, 1);
  PageHeader* page = cached->get_CurrentPage();
  ASSERT_NE(page, nullptr);
  uint32_t const reads = file->get_ReadCount();
  iterator->put_Position(4000);
  EXPECT_EQ(cached->get_CurrentPage(), page);
  iterator->Read(&byte, 1);
  EXPECT_EQ(file->get_ReadCount(), reads);
  iterator->put_Position(5000);
  EXPECT_EQ(cached->get_CurrentPage(), nullptr);
  EXPECT_EQ(page->mPinCount.load(), 0);
  iterator->Read(&byte, 1);
  EXPECT_EQ(file->get_ReadCount(), reads + 1);
  iterator->Read(&byte, 1);
  EXPECT_EQ(file->get_ReadCount(), reads + 1);
  ASSERT_NE(cached->get_CurrentPage(), nullptr);
  EXPECT_EQ(cached->get_CurrentPage()->mOffset, 4096u);
}

// A read at a position of the current page, of any width, at the page's
// end or across it, gives the file's bytes and moves the position past them;
// one that stays on the page keeps it current and reads nothing from the
// file. A read meeting the page's lock held waits for it.
TEST_F(FileIteratorTest, ReadAtOnTheCurrentPageGivesEveryWidth) {
  std::string bytes(3 * 4096, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  auto file = MakeFile(bytes);
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  auto* cached = dynamic_cast<FileIterator_Cached_Base*>(iterator.get());
  struct Case {
    uint64_t position;
    uint32_t count;
    bool staysOnThePage;
  };
  Case const cases[] = {{0, 1, true},     {10, 2, true},    {101, 3, true},   {200, 4, true},
                        {301, 8, true},   {400, 16, true},  {4095, 1, false}, {4094, 2, false},
                        {4092, 4, false}, {4088, 8, false}, {4090, 8, false}, {4000, 200, false},
                        {4100, 8, true},  {8191, 1, false}, {500, 0, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.position << ", " << c.count << " bytes");
    uint64_t const pageStart = c.position - c.position % 4096;
    char byte;
    // Two reads in a row on a page make it current.
    iterator->ReadAt(pageStart, &byte, 1);
    iterator->ReadAt(pageStart, &byte, 1);
    PageHeader* page = cached->get_CurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->mOffset, pageStart);
    uint32_t const reads = file->get_ReadCount();
    std::string out(c.count, '?');
    EXPECT_EQ(iterator->ReadAt(c.position, out.data(), c.count), c.count);
    EXPECT_EQ(out, bytes.substr(c.position, c.count));
    EXPECT_EQ(iterator->get_Position(), c.position + c.count);
    if (c.staysOnThePage) {
      EXPECT_EQ(cached->get_CurrentPage(), page);
      EXPECT_EQ(file->get_ReadCount(), reads);
    }
  }
  char byte;
  iterator->ReadAt(0, &byte, 1);
  iterator->ReadAt(0, &byte, 1);
  PageHeader* page = cached->get_CurrentPage();
  ASSERT_NE(page, nullptr);
  std::atomic<bool> done{false};
  uint64_t number = 0;
  page->mLock.lock();
  std::thread reader([&] {
    iterator->ReadAt(64, &number, 8);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(done.load());
  page->mLock.unlock();
  reader.join();
  uint64_t expected = 0;
  std::memcpy(&expected, bytes.data() + 64, 8);
  EXPECT_EQ(number, expected);
  EXPECT_EQ(iterator->get_Position(), 72u);
}

// Reads that jump from page to page read each page's bytes under a pin of
// their own: no page becomes current and none stays pinned. Two reads in a
// row on one page make it current, and a write after the jumps lands where
// it is meant to.
TEST_F(FileIteratorTest, ScatteredReadsMakeNoPageCurrent) {
  std::string bytes;
  for (char c : {'a', 'b', 'c', 'd'}) bytes += std::string(4096, c);
  auto file = MakeFile(bytes);
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  auto* cached = dynamic_cast<FileIterator_Cached_Base*>(iterator.get());
  for (uint64_t at : {10u, 3 * 4096u + 7, 4096u + 5, 2 * 4096u + 4095, 3 * 4096u, 8u}) {
    SCOPED_TRACE("offset " + std::to_string(at));
    char byte = 0;
    iterator->put_Position(at);
    ASSERT_EQ(iterator->Read(&byte, 1), 1u);
    EXPECT_EQ(byte, bytes[at]);
    EXPECT_EQ(iterator->get_Position(), at + 1);
    EXPECT_EQ(cached->get_CurrentPage(), nullptr);
  }
  for (uint32_t page = 0; page < 4; ++page) {
    PageHeader_Ptr header = mCache->GetPage(AspectOf(file), uint64_t{page} * 4096, kZAccessRead);
    EXPECT_EQ(header->mPinCount.load(), 1) << "page " << page;
  }
  // A read across a page end reads both pages whole.
  char two[4] = {};
  iterator->put_Position(2 * 4096 - 2);
  ASSERT_EQ(iterator->Read(two, 4), 4u);
  EXPECT_EQ(std::string(two, 4), "bbcc");
  char byte = 0;
  iterator->put_Position(4096 + 9);
  iterator->Read(&byte, 1);
  iterator->Read(&byte, 1);
  ASSERT_NE(cached->get_CurrentPage(), nullptr);
  EXPECT_EQ(cached->get_CurrentPage()->mOffset, 4096u);
  iterator->put_Position(3 * 4096 + 1);
  iterator->Read(&byte, 1);
  iterator->Write("Q", 1);
  iterator->put_Position(3 * 4096 + 2);
  iterator->Read(&byte, 1);
  EXPECT_EQ(byte, 'Q');
  iterator->Flush();
  EXPECT_EQ(file->bytes().substr(3 * 4096, 4), "ddQd");
  EXPECT_TRUE(mCache->Diagnoze());
}

// Every iterator class must read and write the same bytes at the same places.
class IteratorKinds : public CacheFixture, public ::testing::WithParamInterface<char const*> {
 protected:
  smart_ptr<I_File> Make(std::string const& bytes) {
    std::string const kind = GetParam();
    if (kind == "Cached") return MakeFile(bytes);
    if (kind == "Ram") return MakeRamFile(bytes);
    smart_ptr<FakeEmbeddedFile> file(new FakeEmbeddedFile);
    file->put_Bytes(bytes);
    return file;
  }
};

// A read counts every byte asked for, the file's and the zeros after them,
// so that no caller sees the end of a file in the count of one read.
TEST_P(IteratorKinds, ReadPastTheEndGivesZerosAndMoves) {
  smart_ptr<I_File> file = Make("abc");
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->MoveToEnd();
  EXPECT_TRUE(iterator->get_IsEOF());
  char buffer[10];
  std::memset(buffer, 'q', sizeof buffer);
  EXPECT_EQ(iterator->Read(buffer, 10), 10u);
  EXPECT_EQ(std::string(buffer, 10), std::string(10, '\0'));
  EXPECT_EQ(iterator->get_Position(), 13u);
  std::memset(buffer, 'q', sizeof buffer);
  EXPECT_EQ(iterator->ReadAt(1, buffer, 10), 10u);
  EXPECT_EQ(std::string(buffer, 10), std::string("bc") + std::string(8, '\0'));
  EXPECT_EQ(iterator->get_Position(), 11u);
}

TEST_P(IteratorKinds, TypedWritesReadBack) {
  smart_ptr<I_File> file = Make("");
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->put_Position(4090);
  iterator->Write_long(0x01020304);
  iterator->Write_llong(-5);
  iterator->Write_double(2.5);
  iterator->Write_char('z');
  iterator->Write_ushort(0xBEEF);
  char record[24];
  for (int i = 0; i < 24; ++i) record[i] = static_cast<char>('a' + i);
  iterator->Write_Block24(record);
  EXPECT_EQ(iterator->get_Position(), 4090u + 4 + 8 + 8 + 1 + 2 + 24);
  EXPECT_EQ(file->get_Length(), iterator->get_Position());
  iterator->Flush();
  smart_ptr<I_FileIterator> reader = iterator->Clone();
  EXPECT_TRUE(reader->IsEqual(iterator.get()));
  reader->MoveBackward(4 + 8 + 8 + 1 + 2 + 24);
  EXPECT_TRUE(reader->IsLess(iterator.get()));
  int32_t l;
  int64_t ll;
  double d;
  char c;
  uint16_t us;
  char back[24];
  reader->Read(&l, 4);
  reader->Read(&ll, 8);
  reader->Read(&d, 8);
  reader->Read(&c, 1);
  reader->Read(&us, 2);
  reader->Read(back, 24);
  EXPECT_EQ(l, 0x01020304);
  EXPECT_EQ(ll, -5);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(us, 0xBEEF);
  EXPECT_EQ(std::string(back, 24), std::string(record, 24));
  EXPECT_TRUE(reader->IsLessOrEqual(iterator.get()));
}

TEST_P(IteratorKinds, SignatureOfTheEncoding) {
  struct Case {
    char const* name;
    std::string bytes;
  };
  for (Case const& c :
       {Case{"utf8", "\xEF\xBB\xBF"}, Case{"", "\xFF\xFE"}, Case{"UTF32", std::string("\xFF\xFE\0\0", 4)},
        Case{"bocu-1", "\xFB\xEE\x28"}, Case{"latin1", ""}}) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_File> file = Make("");
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    EXPECT_EQ(WriteEncodingSignature(*iterator, c.name), c.bytes.size());
    std::string written(file->get_Length(), '\0');
    if (!written.empty()) file->Read(written.data(), 0, static_cast<uint32_t>(written.size()));
    EXPECT_EQ(written, c.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(, IteratorKinds, ::testing::Values("Cached", "Ram", "NotCached"),
                         [](::testing::TestParamInfo<char const*> const& row) {
                           return std::string(row.param);
                         });

TEST_F(FileIteratorTest, EvictionTakesAnIteratorsPageAndTheIteratorCarriesOn) {
  auto file = MakeFile(std::string(4096, 'w'));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  auto* cached = dynamic_cast<FileIterator_Cached_Base*>(iterator.get());
  char byte;
  // The second read in the page makes it current.
  iterator->Read(&byte, 1);
  iterator->put_Position(0);
  iterator->Read(&byte, 1);
  ASSERT_NE(cached->get_CurrentPage(), nullptr);
  auto other = MakeFile(std::string(20 * 4096, 'v'));
  for (uint32_t i = 0; i < 20; ++i) mCache->GetPage(AspectOf(other), uint64_t{i} * 4096, kZAccessRead);
  EXPECT_EQ(cached->get_CurrentPage(), nullptr);
  EXPECT_EQ(AspectOf(file)->get_PageCount(), 0u);
  iterator->Write("Z", 1);
  iterator->Flush();
  EXPECT_EQ(file->bytes().substr(0, 3), "wZw");
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(FileIteratorTest, FlushInPlaceLeavesTheIteratorsPageInNativeOrder) {
  mVolume->mNeedSwap = true;
  auto file = MakeFile(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  AddWordSwapper(file);
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->Write("\x0d\x0c\x0b\x0a", 4);
  mCache->Flush(AspectOf(file), true);
  EXPECT_EQ(file->bytes().substr(0, 4), "\x0a\x0b\x0c\x0d");
  uint32_t word = 0;
  iterator->Read(&word, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&word), 4), "\x08\x07\x06\x05");
}

TEST_F(FileIteratorTest, LockedPageStaysWhileTheIteratorMovesOn) {
  auto file = MakeFile(std::string(8192, 'k'));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  uint64_t const lockedBefore = mCache->get_LockedPageCount();
  PageView view = iterator->LockPage(kZAccessWrite);
  ASSERT_NE(view.mData, nullptr);
  EXPECT_EQ(mCache->get_LockedPageCount(), lockedBefore + 1);
  view.mData[0] = 'L';
  iterator->put_Position(5000);
  auto other = MakeFile(std::string(20 * 4096, 'v'));
  for (uint32_t i = 0; i < 20; ++i) mCache->GetPage(AspectOf(other), uint64_t{i} * 4096, kZAccessRead);
  EXPECT_EQ(view.mPage->mFile, AspectOf(file));
  iterator->UnlockPage(view);
  EXPECT_EQ(mCache->get_LockedPageCount(), lockedBefore);
  iterator->Flush();
  EXPECT_EQ(file->bytes().substr(0, 2), "Lk");
}

TEST_F(FileIteratorTest, PageLimitKeepsOnlyTheCurrentPage) {
  auto file = MakeFile(std::string(5 * 4096, 'n'));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(2, file);
  for (uint32_t i = 0; i < 5; ++i) {
    iterator->put_Position(uint64_t{i} * 4096);
    iterator->Write("m", 1);
    EXPECT_EQ(AspectOf(file)->get_PageCount(), 1u);
  }
  iterator->Flush();
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(file->bytes()[i * 4096], 'm') << i;
}

// Views that jump from page to page pin each page for the view alone: no
// page becomes current, a held view's page stays its file's while the cache
// evicts around it, and two views in a row of one page make it current. A
// page cut, or dropped and loaded again after its bytes changed on the
// disk, shows its new bytes to the next view and read aside.
TEST_F(FileIteratorTest, ScatteredViewsPinTheirPagesAndMakeNoneCurrent) {
  std::string bytes;
  for (char c : {'a', 'b', 'c', 'd'}) bytes += std::string(4096, c);
  auto file = MakeFile(bytes);
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  auto* cached = dynamic_cast<FileIterator_Cached_Base*>(iterator.get());
  std::vector<PageView> views;
  for (uint64_t at : {3 * 4096u + 5, 10u, 2 * 4096u, 4096u + 4095}) {
    SCOPED_TRACE("offset " + std::to_string(at));
    iterator->put_Position(at);
    PageView view = iterator->ViewPage();
    ASSERT_NE(view.mData, nullptr);
    EXPECT_EQ(view.mPage->mOffset, at - at % 4096);
    EXPECT_EQ(view.mData[at % 4096], bytes[at]);
    EXPECT_EQ(view.mPage->mPinCount.load(), 1);
    EXPECT_EQ(cached->get_CurrentPage(), nullptr);
    views.push_back(std::move(view));
  }
  auto other = MakeFile(std::string(20 * 4096, 'v'));
  for (uint32_t i = 0; i < 20; ++i) mCache->GetPage(AspectOf(other), uint64_t{i} * 4096, kZAccessRead);
  for (PageView const& view : views) {
    SCOPED_TRACE("page " + std::to_string(view.mPage->mOffset));
    EXPECT_EQ(view.mPage->mFile, AspectOf(file));
    EXPECT_EQ(view.mData[7], bytes[view.mPage->mOffset]);
  }
  std::vector<PageHeader*> pages;
  for (PageView const& view : views) pages.push_back(view.mPage.get());
  views.clear();
  for (PageHeader* page : pages) EXPECT_EQ(page->mPinCount.load(), 0);
  EXPECT_TRUE(mCache->Diagnoze());

  iterator->put_Position(3);
  EXPECT_EQ(iterator->ViewPage().mData[0], 'a');
  EXPECT_EQ(cached->get_CurrentPage(), nullptr);
  PageView again = iterator->ViewPage();
  ASSERT_NE(cached->get_CurrentPage(), nullptr);
  EXPECT_EQ(cached->get_CurrentPage(), again.mPage.get());
  EXPECT_EQ(again.mPage->mOffset, 0u);
  again = PageView();

  // Dropped and changed on the disk: no byte of the old pages is seen again.
  mCache->FreePagesOf(AspectOf(file), true);
  EXPECT_EQ(cached->get_CurrentPage(), nullptr);
  std::string changed;
  for (char c : {'A', 'B', 'C', 'D'}) changed += std::string(4096, c);
  file->put_Bytes(changed);
  for (uint64_t at : {2 * 4096u + 9, 3 * 4096u + 1, 5u, 4096u + 6}) {
    SCOPED_TRACE("offset " + std::to_string(at));
    iterator->put_Position(at);
    PageView view = iterator->ViewPage();
    ASSERT_NE(view.mData, nullptr);
    EXPECT_EQ(view.mData[at % 4096], changed[at]);
    view = PageView();
    char byte = 0;
    iterator->put_Position(at + 1);
    ASSERT_EQ(iterator->Read(&byte, 1), 1u);
    EXPECT_EQ(byte, changed[at + 1]);
  }

  // Cut inside page 1 while a view holds it: the view and a read aside
  // both see zeros past the new end.
  iterator->put_Position(4096);
  PageView held = iterator->ViewPage();
  ASSERT_NE(held.mData, nullptr);
  iterator->OnTruncate(4096 + 100);
  file->put_Length(4096 + 100, true);
  EXPECT_EQ(held.mData[99], 'B');
  EXPECT_EQ(held.mData[100], '\0');
  held = PageView();
  char tail[2] = {'x', 'x'};
  iterator->put_Position(4096 + 99);
  ASSERT_EQ(iterator->Read(tail, 2), 2u);
  EXPECT_EQ(std::string(tail, 2), std::string("B\0", 2));
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(FileIteratorTest, TruncateDropsPagesPastTheLength) {
  auto file = MakeFile(std::string(3 * 4096, 't'));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  std::string buffer(3 * 4096, '\0');
  iterator->Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
  // As the logical file does: the iterator first, then the file.
  iterator->OnTruncate(5000);
  file->put_Length(5000, true);
  EXPECT_EQ(AspectOf(file)->get_PageCount(), 2u);
  iterator->put_Position(4999);
  char tail[2];
  iterator->Read(tail, 2);
  EXPECT_EQ(std::string(tail, 2), std::string("t\0", 2));
}

TEST_F(FileIteratorTest, UncachedIteratorEnciphersWholeBlocks) {
  smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>("key"), 3));
  smart_ptr<I_Encryptor> encryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
  smart_ptr<I_Encryptor> decryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
  smart_ptr<FakeEmbeddedFile> file(new FakeEmbeddedFile);
  {
    smart_ptr<I_FileIterator> writer(new FileIterator_NotCached(file, encryptor, decryptor));
    writer->Write(std::string(100, 'e').data(), 100);
    writer->Flush();
  }
  std::string const disk = file->bytes();
  ASSERT_EQ(disk.size(), 104u);
  EXPECT_EQ(disk.find("eeeeeeee"), std::string::npos);
  smart_ptr<I_FileIterator> reader(new FileIterator_NotCached(file, encryptor, decryptor));
  std::string back(100, '\0');
  reader->Read(back.data(), 100);
  EXPECT_EQ(back, std::string(100, 'e'));
}

// Items of 4 bytes holding their own record number; a predicate that takes
// the even ones and notes the threads it ran on.
class EvenRecords : public Predicate_Field {
 public:
  bool Evaluate(uint8_t const* item) const override {
    uint32_t value;
    std::memcpy(&value, item, 4);
    return value % 2 == 0;
  }
  void EvaluateRange(uint8_t const* begin, uint8_t const* end, uint32_t itemSize, ID_TYPE firstRecord,
                     I_Set const* candidates, std::vector<ID_TYPE>& matches) const override {
    {
      std::lock_guard lock(mMutex);
      mThreads.insert(std::this_thread::get_id());
      ++mRanges;
    }
    Predicate_Field::EvaluateRange(begin, end, itemSize, firstRecord, candidates, matches);
  }
  mutable std::mutex mMutex;
  mutable std::set<std::thread::id> mThreads;
  mutable uint32_t mRanges = 0;
};

class EvenLike : public Predicate_Field_Like_Value {
 public:
  bool Evaluate(uint8_t const* item) const override { return mInner.Evaluate(item); }
  void EvaluateRange(uint8_t const* begin, uint8_t const* end, uint32_t itemSize, ID_TYPE firstRecord,
                     I_Set const* candidates, std::vector<ID_TYPE>& matches) const override {
    mInner.EvaluateRange(begin, end, itemSize, firstRecord, candidates, matches);
  }
  EvenRecords mInner;
};

class ScanTest : public CacheFixture {
 protected:
  void SetUp() override {
    mPrevious = gpThreadPool;
    gpThreadPool = mPool.get();
  }
  void TearDown() override { gpThreadPool = mPrevious; }

  // Records 1 to count, then `extra` bytes that make no whole item.
  smart_ptr<FakeEmbeddedFile> MakeColumn(uint32_t count, uint32_t extra = 0) {
    std::string bytes(uint64_t{count} * 4 + extra, '\0');
    for (uint32_t record = 1; record <= count; ++record)
      std::memcpy(bytes.data() + uint64_t{record - 1} * 4, &record, 4);
    return MakeFile(bytes, &mBigCache);
  }

  std::unique_ptr<ThreadPool> mPool = std::make_unique<ThreadPool>(3);
  ThreadPool* mPrevious = nullptr;
  Cache mBigCache{4 << 20, 4096, Cache::kDataCache};
};

std::vector<ID_TYPE> Items(I_Set& set) {
  std::vector<ID_TYPE> items;
  for (uint32_t i = 1; i <= set.get_Count(); ++i) items.push_back(set(i));
  return items;
}

TEST_F(ScanTest, ParallelScanUsesChunksAndKeepsFileOrder) {
  // 1,048,577 bytes: two whole chunks and one byte.
  auto file = MakeColumn(262144, 1);
  ASSERT_EQ(file->get_Length(), 1048577u);
  EvenRecords predicate;
  FormulaWithPredicate formula(predicate, smart_ptr<I_Set>(new ArraySet));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->ScanForward(formula, 1, nullptr, 4);
  EXPECT_LE(predicate.mRanges, 3u);
  std::vector<ID_TYPE> const found = Items(*formula.get_Result());
  ASSERT_EQ(found.size(), 131072u);
  for (size_t i = 0; i < found.size(); ++i) ASSERT_EQ(found[i], 2 * (i + 1)) << i;
}

TEST_F(ScanTest, CandidatesAndFirstRecordLimitTheScan) {
  auto file = MakeColumn(5000);
  EvenRecords predicate;
  smart_ptr<ArraySet> candidates(new ArraySet);
  for (ID_TYPE id : {2u, 3u, 4u, 4000u, 4998u, 5001u}) candidates->Append(id);
  FormulaWithPredicate formula(predicate, smart_ptr<I_Set>(new ArraySet));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->ScanForward(formula, 3, candidates.get(), 4);
  EXPECT_EQ(Items(*formula.get_Result()), (std::vector<ID_TYPE>{4, 4000, 4998}));
}

TEST_F(ScanTest, LikeScanStaysOnTheCallingThread) {
  auto file = MakeColumn(300000);
  EvenLike predicate;
  FormulaWithPredicate formula(predicate, smart_ptr<I_Set>(new ArraySet));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->ScanForward(formula, 1, nullptr, 4);
  EXPECT_EQ(formula.get_Result()->get_Count(), 150000u);
  EXPECT_EQ(predicate.mInner.mThreads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(ScanTest, UncachedScanGivesTheSameRecords) {
  smart_ptr<File_RAM> file(new File_RAM);
  file->Create();
  for (uint32_t i = 1; i <= 3000; ++i) file->Write(&i, uint64_t{i - 1} * 4, 4);
  EvenRecords predicate;
  FormulaWithPredicate formula(predicate, smart_ptr<I_Set>(new ArraySet));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->ScanForward(formula, 2999, nullptr, 4);
  EXPECT_EQ(Items(*formula.get_Result()), (std::vector<ID_TYPE>{3000}));
}

}  // namespace
}  // namespace tqr::test
