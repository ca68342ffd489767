// Page files: header and inventory bytes, inserting and deleting logical
// pages anywhere, growing and shrinking the inventory, damaged headers.
#include "zkernel/storage/records/page_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record_files_fixture.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::Word;

class PageFileTest : public ::testing::TestWithParam<bool> {
 protected:
  PageFileTest() : mVolume(GetParam()), mFile(new PageFile(mVolume.File(), 4096)) { mFile->Create(); }

  // The first word of every logical page names the page it was made as.
  void Mark(uint32_t logical, uint32_t mark) {
    Page* page = mFile->get_Page(logical);
    ASSERT_TRUE(page->LoadLogicalPage(logical)) << logical;
    std::memcpy(page->get_Data(), &mark, 4);
    page->SetDirty();
    page->Unlock();
  }
  uint32_t MarkOf(uint32_t logical) {
    Page* page = mFile->get_Page(logical);
    if (!page->LoadLogicalPage(logical)) return 0;
    uint32_t mark = 0;
    std::memcpy(&mark, page->get_Data(), 4);
    page->Unlock();
    return mark;
  }
  // Raw bytes once the file's iterator has written what it holds.
  std::vector<uint8_t> Entry(uint32_t logical) { return Raw(4096 + 4ull * (logical - 1), 4); }
  std::vector<uint8_t> Raw(uint64_t offset, uint32_t count) {
    mFile->Flush();
    return mVolume.Bytes(offset, count);
  }

  test::SwappedVolume mVolume;
  smart_ptr<PageFile> mFile;
};

TEST_P(PageFileTest, NewFileIsHeaderAndOneInventoryPage) {
  EXPECT_EQ(mVolume.File()->get_Length(), 8192u);
  EXPECT_EQ(mVolume.Bytes(0, 4), Word(4096, GetParam()));
  EXPECT_EQ(Raw(4, 4), Word(1, GetParam()));
  EXPECT_EQ(mVolume.Bytes(8, 4), Word(0, GetParam()));
  EXPECT_EQ(mFile->get_LogicalPageCount(), 0u);
  EXPECT_EQ(mFile->get_PhysicalPageCount(), 1u);
}

TEST_P(PageFileTest, FirstLogicalPageIsPhysicalPageTwo) {
  EXPECT_EQ(mFile->MakeNewLogicalPage(1), 2u);
  EXPECT_EQ(Entry(1), Word(2, GetParam()));
  EXPECT_EQ(mVolume.File()->get_Length(), 12288u);
  EXPECT_EQ(mFile->get_PageOffset(2), 8192u);
  EXPECT_EQ(mFile->get_PageOffset(3), 0u);
}

TEST_P(PageFileTest, APageLoadedAfterAnotherHoldsOnlyItsOwnBytes) {
  // One page object serves every page in turn: nothing of the page it held
  // before may show through a page that was never written.
  mFile->MakeNewLogicalPage(1);
  Page* page = mFile->get_Page(1);
  ASSERT_TRUE(page->LoadLogicalPage(1));
  std::memset(page->get_Data(), 0xAB, 4096);
  page->SetDirty();
  page->Unlock();
  mFile->MakeNewLogicalPage(2);
  ASSERT_TRUE(page->LoadLogicalPage(1));
  ASSERT_TRUE(page->LoadLogicalPage(2));
  std::vector<char> const zeros(4096, 0);
  EXPECT_EQ(std::memcmp(page->get_Data(), zeros.data(), 4096), 0);
  page->Unlock();
  ASSERT_TRUE(page->LoadLogicalPage(1));
  EXPECT_EQ(static_cast<uint8_t>(page->get_Data()[4095]), 0xAB);
  page->Unlock();
}

TEST_P(PageFileTest, InsertingAtTheFrontShiftsTheInventory) {
  for (uint32_t k = 1; k <= 3; ++k) {
    mFile->MakeNewLogicalPage(1);
    Mark(1, 10 + k);
  }
  EXPECT_EQ(MarkOf(1), 13u);
  EXPECT_EQ(MarkOf(3), 11u);
  EXPECT_EQ(Entry(1), Word(4, GetParam()));
  EXPECT_EQ(Entry(3), Word(2, GetParam()));
  EXPECT_EQ(mFile->get_Fragmentation(), 1);
}

TEST_P(PageFileTest, DeletingMovesTheLastPhysicalPageIntoTheGap) {
  for (uint32_t k = 1; k <= 4; ++k) {
    mFile->MakeNewLogicalPage(k);
    Mark(k, 100 + k);
  }
  EXPECT_EQ(mFile->get_Fragmentation(), 0);
  mFile->DeleteLogicalPage(2);  // physical 3 is taken by physical 5
  EXPECT_EQ(mFile->get_LogicalPageCount(), 3u);
  EXPECT_EQ(Entry(3), Word(3, GetParam()));
  EXPECT_EQ(Entry(4), Word(0, GetParam()));
  EXPECT_EQ(MarkOf(1), 101u);
  EXPECT_EQ(MarkOf(2), 103u);
  EXPECT_EQ(MarkOf(3), 104u);
  mFile->DeleteLogicalPage(2);  // physical 4, the last one: only shrinks
  EXPECT_EQ(mVolume.File()->get_Length(), 4096u + 3 * 4096u);
  EXPECT_EQ(MarkOf(2), 104u);
  mFile->DeleteLogicalPage(1);
  mFile->DeleteLogicalPage(1);
  EXPECT_EQ(mFile->get_LogicalPageCount(), 0u);
  EXPECT_EQ(mVolume.File()->get_Length(), 8192u);
}

TEST_P(PageFileTest, InventoryGrowsPastOnePageAndShrinksBack) {
  for (uint32_t k = 1; k <= 1024; ++k) {
    mFile->MakeNewLogicalPage(k);
    Mark(k, k);
  }
  EXPECT_EQ(mFile->get_InventoryPageCount(), 1u);
  mFile->MakeNewLogicalPage(1025);
  Mark(1025, 1025);
  EXPECT_EQ(Raw(4, 4), Word(2, GetParam()));
  EXPECT_EQ(mFile->get_InventoryPageCount(), 2u);
  // The first data page moved to the end; its old place holds entries.
  EXPECT_EQ(Entry(1), Word(1027, GetParam()));
  EXPECT_EQ(Entry(1025), Word(1026, GetParam()));
  for (uint32_t k = 1; k <= 1025; ++k) ASSERT_EQ(MarkOf(k), k) << "logical page " << k;
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0));

  // Removing from the front until the entries fit one page less.
  for (uint32_t k = 1; k <= 3; ++k) mFile->DeleteLogicalPage(1);
  EXPECT_EQ(mFile->get_InventoryPageCount(), 1u);
  EXPECT_EQ(Raw(4, 4), Word(1, GetParam()));
  EXPECT_EQ(mFile->get_LogicalPageCount(), 1022u);
  for (uint32_t k = 1; k <= 1022; ++k) ASSERT_EQ(MarkOf(k), k + 3) << "logical page " << k;
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0));
}

TEST_P(PageFileTest, ReopenedFileKnowsItsPages) {
  for (uint32_t k = 1; k <= 3; ++k) {
    mFile->MakeNewLogicalPage(k);
    Mark(k, 7 * k);
  }
  mFile->Close();
  smart_ptr<PageFile> reopened(new PageFile(mVolume.File(), 4096));
  reopened->Open();
  EXPECT_EQ(reopened->get_InventoryPageCount(), 0u);
  reopened->InitOnOpen();
  EXPECT_EQ(reopened->get_LogicalPageCount(), 3u);
  Page* page = reopened->get_Page(2);
  ASSERT_TRUE(page->LoadLogicalPage(2));
  uint32_t mark = 0;
  std::memcpy(&mark, page->get_Data(), 4);
  EXPECT_EQ(mark, 14u);
  EXPECT_FALSE(page->LoadLogicalPage(4));
  reopened->Close();
}

// An inventory entry names a data page: one naming no page, an inventory
// page or a page past the end is refused when the file is read again,
// never loaded as the logical page's bytes for a later write to land on.
TEST_P(PageFileTest, AnEntryNamingNoDataPageIsRefused) {
  for (uint32_t k = 1; k <= 2; ++k) {
    mFile->MakeNewLogicalPage(k);
    Mark(k, 7 * k);
  }
  mFile->Close();
  for (uint32_t const entry : {0u, 1u, 4u}) {
    SCOPED_TRACE(entry);
    mVolume.Poke(4096, Word(entry, GetParam()));
    smart_ptr<PageFile> reopened(new PageFile(mVolume.File(), 4096));
    reopened->Open();
    reopened->InitOnOpen();
    Page* page = reopened->get_Page(1);
    EXPECT_FALSE(page->LoadLogicalPage(1));
    EXPECT_TRUE(page->LoadLogicalPage(2));
    page->Unlock();
    reopened->Close();
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, PageFileTest, ::testing::Values(false, true), test::OrderName);

struct DamagedHeader {
  char const* name;
  uint32_t pageSize;
  uint32_t inventoryPages;
};

class DamagedPageFileTest : public ::testing::TestWithParam<DamagedHeader> {};

TEST_P(DamagedPageFileTest, OpeningRefusesTheHeader) {
  test::SwappedVolume volume(false);
  smart_ptr<PageFile> file(new PageFile(volume.File(), 4096));
  file->Create();
  file->Write_ulong(0, GetParam().pageSize);
  file->Write_ulong(4, GetParam().inventoryPages);
  file->Close();
  smart_ptr<PageFile> reopened(new PageFile(volume.File(), 4096));
  reopened->Open();
  EXPECT_EQ(ErrorOf([&] { reopened->InitOnOpen(); }), ERR_INTERNAL_PAGEFILE_CORRUPTED);
  // Left unread, as made: the next use reads the header again.
  EXPECT_EQ(reopened->get_InventoryPageCount(), 0u);
  EXPECT_EQ(reopened->get_PhysicalPageCount(), 0u);
  EXPECT_EQ(reopened->get_PageSize(), 4096u);
  EXPECT_EQ(ErrorOf([&] { reopened->InitOnOpen(); }), ERR_INTERNAL_PAGEFILE_CORRUPTED);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedPageFileTest,
    ::testing::Values(DamagedHeader{"ZeroPageSize", 0, 1}, DamagedHeader{"OddPageSize", 4097, 1},
                      DamagedHeader{"HugePageSize", 0x80000000u, 1}, DamagedHeader{"NoInventory", 4096, 0},
                      DamagedHeader{"InventoryPastTheEnd", 4096, 0xFFFFFFFFu}),
    [](::testing::TestParamInfo<DamagedHeader> const& row) { return std::string(row.param.name); });

TEST(PageFileDiagnoseTest, ReportsAForeignPageSize) {
  test::SwappedVolume volume(false);
  smart_ptr<PageFile> file(new PageFile(volume.File(), 8192));
  file->Create();
  String text;
  smart_ptr<I_OStream> stream(new String_Stream(text));
  EXPECT_FALSE(file->Diagnose(stream.get(), 1));
  EXPECT_STREQ(text.getBufferUtf8(), "Wrong page size.\n");
}

TEST(PageFileStateTest, ClosingAClosedFileIsAnInternalError) {
  test::SwappedVolume volume(false);
  smart_ptr<PageFile> file(new PageFile(volume.File(), 4096));
  file->Create();
  file->Close();
  EXPECT_EQ(ErrorOf([&] { file->Close(); }), ERR_INTERNAL_EMBFILE_IS_NOT_OPENED);
  EXPECT_EQ(ErrorOf([&] { file->InitOnOpen(); }), ERR_OS_FILE_NOT_OPEN);
}

}  // namespace
}  // namespace tqr
