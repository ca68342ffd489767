// The cache's write-backs that fail: a page whose write fails, whether a
// flush or an eviction wrote it, stays dirty with its change in the form the
// cache holds it in, the caller hears the file's error, and the next flush
// writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "tests/zkernel/storage/cache/cache_fixture.h"
#include "zkernel/storage/cache/cache.h"

namespace tqr::test {
namespace {

using CacheWriteFailureTest = CacheFixture;

TEST_F(CacheWriteFailureTest, AnEvictionWhoseWriteFailsKeepsEveryChangedPage) {
  auto file = MakeFile(std::string(17 * 4096, 'a'));
  File_Aspect_Cached* aspect = AspectOf(file);
  // Every page of the cache changed: eviction has to write some of them.
  for (uint32_t i = 0; i < 17; ++i) Put(mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessWrite), 0, "b");
  file->mFailWrites = true;
  auto other = MakeFile();
  EXPECT_EQ(ErrorOf([&] { mCache->GetPage(AspectOf(other), 0, kZAccessRead); }), ERR_OS_FILE_READ_ONLY);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 17u);
  for (uint32_t i = 0; i < 17; ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(PageText(mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead), 0, 2), "ba");
  }
  EXPECT_TRUE(mCache->Diagnoze());

  file->mFailWrites = false;
  mCache->Flush(aspect, false);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 0u);
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(file->bytes().substr(uint64_t{i} * 4096, 2), "ba") << i;
}

TEST_F(CacheWriteFailureTest, AnInPlaceWriteThatFailsLeavesTheSwappedPageDirtyAndReadable) {
  mVolume->mNeedSwap = true;
  // Words 00 01 02 03 and 04 05 06 07 on disk.
  std::string disk(4096, '\0');
  for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<char>(i);
  auto file = MakeFile(disk);
  AddWordSwapper(file);
  File_Aspect_Cached* aspect = AspectOf(file);
  PageHeader* raw = nullptr;
  {
    PageHeader_Ptr page = mCache->GetPage(aspect, 0, kZAccessWrite);
    raw = page.get();
    Put(page, 0, std::string("\x0d\x0c\x0b\x0a", 4));
  }
  file->mFailWrites = true;
  EXPECT_EQ(ErrorOf([&] { mCache->Flush(aspect, true); }), ERR_OS_FILE_READ_ONLY);
  EXPECT_TRUE(raw->mDirty);
  // Asked for again, the page is in the processor's order with the change.
  EXPECT_EQ(PageText(mCache->GetPage(aspect, 0, kZAccessRead), 0, 8),
            std::string("\x0d\x0c\x0b\x0a\x07\x06\x05\x04", 8));

  file->mFailWrites = false;
  mCache->Flush(aspect, true);
  EXPECT_FALSE(raw->mDirty);
  EXPECT_EQ(file->bytes().substr(0, 8), std::string("\x0a\x0b\x0c\x0d\x04\x05\x06\x07", 8));
}

}  // namespace
}  // namespace tqr::test
