#include "zkernel/storage/cache/cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/zkernel/storage/cache/cache_fixture.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::test {
namespace {

template <class Body>
uint32_t ErrorCodeOf(Body body) {
  try {
    body();
  } catch (xException const& error) {
    return error.get_ErrorCode();
  }
  return 0;
}

int64_t Counter(uint32_t index) {
  return gKernelStatistics.Get(index);
}

std::string Filled(size_t count, char c) {
  return std::string(count, c);
}

using CacheTest = CacheFixture;

TEST_F(CacheTest, SizeIsRoundedDownToPagesPlusOne) {
  Cache cache(65536 + 100, 4096, Cache::kMapCache);
  EXPECT_EQ(cache.get_ByteSize(), 69632u);
  EXPECT_EQ(cache.get_MaxPageCount(), 17u);
  EXPECT_EQ(cache.get_FreePageCount(), 17u);
  EXPECT_TRUE(cache.get_IsEmpty());
  EXPECT_EQ(cache.get_CacheType(), Cache::kMapCache);
  EXPECT_TRUE(cache.Diagnoze());
}

// A size in the last page below 4 GiB once wrapped to a cache of no pages.
TEST(CacheSize, TheExtraPageNeverWrapsPast4GiB) {
  struct Case {
    uint32_t requested;
    uint32_t bytes;
  };
  for (Case const c :
       {Case{0, 4096}, Case{4095, 4096}, Case{4096, 8192}, Case{UINT32_MAX - 8192, UINT32_MAX - 8191},
        Case{UINT32_MAX - 4095, UINT32_MAX - 4095}, Case{UINT32_MAX, UINT32_MAX - 4095}}) {
    EXPECT_EQ(Cache::ByteSizeFor(c.requested, 4096), c.bytes) << "requested " << c.requested;
  }
}

TEST_F(CacheTest, PagePastTheEndIsZeroAndNewAndNotJournaled) {
  auto file = MakeFile(Filled(100, 'a'));
  int64_t const newPages = Counter(Kernel_Statistics::kCacheNewPages);
  PageHeader_Ptr page = mCache->GetPage(AspectOf(file), 8192, kZAccessWrite);
  EXPECT_EQ(Counter(Kernel_Statistics::kCacheNewPages), newPages + 1);
  EXPECT_EQ(page->mLength, 0u);
  EXPECT_EQ(PageText(page, 0, 4096), Filled(4096, '\0'));
  EXPECT_TRUE(page->mDirty.load());
  EXPECT_EQ(mCache->get_DirtyPageCount(), 1u);
  EXPECT_TRUE(mVolume->journaled().empty());
}

// A page that held another file's bytes must read as zeros past its new
// file's end; only a page never used since the cache was made may skip the
// clearing.
TEST_F(CacheTest, AReusedPageReadsZerosPastItsFilesEndHoweverItWasLoaded) {
  struct Case {
    char const* name;
    uint32_t fileBytes;
    uint64_t offset;  // the page asked for
    bool run;         // loaded by LoadRun rather than GetPage
    uint32_t length;  // the page's length once loaded
  };
  for (Case const c : {Case{"past the end", 100, 8192, false, 0}, Case{"a short page", 100, 0, false, 100},
                       Case{"a short page of a run", 4196, 0, true, 4096}}) {
    SCOPED_TRACE(c.name);
    mCache = std::make_unique<Cache>(kCacheBytes, 4096, Cache::kDataCache);
    SoilEveryPage();
    auto file = MakeFile(Filled(c.fileBytes, 'f'));
    if (c.run) {
      mCache->LoadRun(AspectOf(file), 0, 2);
      ASSERT_EQ(file->get_ReadCount(), 1u);
    }
    PageHeader_Ptr page = mCache->GetPage(AspectOf(file), c.offset, kZAccessRead);
    ASSERT_EQ(page->mLength, c.length);
    EXPECT_EQ(PageText(page, page->mLength, 4096 - page->mLength), Filled(4096 - page->mLength, '\0'));
    if (c.run) {
      PageHeader_Ptr last = mCache->GetPage(AspectOf(file), 4096, kZAccessRead);
      EXPECT_EQ(PageText(last, 0, 4096), Filled(100, 'f') + Filled(3996, '\0'));
    }
    page.reset();
    mCache->FreePagesOf(GetCachedAspect(file.get()), false);
  }
}

TEST_F(CacheTest, ShortFileGivesItsLengthAndZerosAfter) {
  auto file = MakeFile(Filled(100, 'b'));
  PageHeader_Ptr page = mCache->GetPage(AspectOf(file), 50, kZAccessRead);
  EXPECT_EQ(page->mOffset, 0u);
  EXPECT_EQ(page->mLength, 100u);
  EXPECT_EQ(PageText(page, 0, 100), Filled(100, 'b'));
  EXPECT_EQ(PageText(page, 100, 3996), Filled(3996, '\0'));
  EXPECT_FALSE(page->mDirty.load());
}

TEST_F(CacheTest, SecondRequestIsFoundWithoutReading) {
  auto file = MakeFile(Filled(9000, 'c'));
  PageHeader_Ptr first = mCache->GetPage(AspectOf(file), 8192, kZAccessRead);
  uint32_t const reads = file->get_ReadCount();
  int64_t const found = Counter(Kernel_Statistics::kCacheFoundPages);
  PageHeader_Ptr again = mCache->GetPage(AspectOf(file), 12287, kZAccessRead);
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(file->get_ReadCount(), reads);
  EXPECT_EQ(Counter(Kernel_Statistics::kCacheFoundPages), found + 1);
  PageHeader_Ptr next = mCache->GetPage(AspectOf(file), 12288, kZAccessRead);
  EXPECT_NE(next.get(), first.get());
}

TEST_F(CacheTest, ARunReadsEachStretchOfMissingPagesOnceAndLeavesCachedOnesAlone) {
  // 129 pages: a run may take 16 of them.
  Cache cache(524288, 4096, Cache::kDataCache);
  std::string bytes;
  for (char c = 'a'; c < 'a' + 8; ++c) bytes += Filled(4096, c);
  bytes += Filled(100, 'z');
  auto file = MakeFile(bytes, &cache);
  File_Aspect_Cached* aspect = AspectOf(file);
  {
    // Page 3 changed in the cache only: the run must not read it again.
    PageHeader_Ptr changed = cache.GetPage(aspect, 3 * 4096, kZAccessWrite);
    std::memcpy(cache.PtrOf(changed.get()), "CHANGED", 7);
  }
  uint32_t const reads = file->get_ReadCount();
  int64_t const readPages = Counter(Kernel_Statistics::kCacheReadPages);
  // Pages 0 to 7 and the short page 8; the ninth and tenth lie past the end.
  cache.LoadRun(aspect, 100, 11);
  EXPECT_EQ(file->get_ReadCount(), reads + 2);
  EXPECT_EQ(Counter(Kernel_Statistics::kCacheReadPages), readPages + 8);
  int64_t const found = Counter(Kernel_Statistics::kCacheFoundPages);
  for (uint32_t p = 0; p <= 8; ++p) {
    SCOPED_TRACE(p);
    PageHeader_Ptr page = cache.GetPage(aspect, uint64_t{p} * 4096, kZAccessRead);
    std::string const text(cache.PtrOf(page.get()), 4096);
    if (p == 3) {
      EXPECT_EQ(text.substr(0, 7), "CHANGED");
      EXPECT_TRUE(page->mDirty.load());
    } else if (p == 8) {
      EXPECT_EQ(page->mLength, 100u);
      EXPECT_EQ(text, Filled(100, 'z') + Filled(3996, '\0'));
    } else {
      EXPECT_EQ(page->mLength, 4096u);
      EXPECT_EQ(text, Filled(4096, static_cast<char>('a' + p)));
    }
  }
  EXPECT_EQ(Counter(Kernel_Statistics::kCacheFoundPages), found + 9);
  EXPECT_EQ(file->get_ReadCount(), reads + 2);
  EXPECT_TRUE(cache.Diagnoze());
}

// The pages past the block's first 2 MiB come after the cache asks for huge
// pages: they hold their file's bytes as the first ones do, and a page past
// the file's end is zeros.
TEST_F(CacheTest, PagesPastTheFirstHugePageHoldTheirFilesBytes) {
  Cache cache(3u << 20, 4096, Cache::kDataCache);
  constexpr uint32_t kPages = 600;
  std::string bytes;
  for (uint32_t p = 0; p < kPages; ++p) bytes += Filled(4096, static_cast<char>('a' + p % 26));
  auto file = MakeFile(bytes, &cache);
  File_Aspect_Cached* aspect = AspectOf(file);
  for (uint32_t round = 0; round < 2; ++round) {
    for (uint32_t p = 0; p <= kPages; ++p) {
      PageHeader_Ptr page = cache.GetPage(aspect, uint64_t{p} * 4096, kZAccessRead);
      std::string const text(cache.PtrOf(page.get()), 4096);
      std::string const expected =
          p < kPages ? Filled(4096, static_cast<char>('a' + p % 26)) : Filled(4096, '\0');
      ASSERT_EQ(text, expected) << "round " << round << ", page " << p;
    }
  }
  EXPECT_GT(cache.get_MaxPageCount() - cache.get_FreePageCount(), 512u);
  EXPECT_TRUE(cache.Diagnoze());
}

// Each cache counts its requests apart; the kernel's counters are their sum,
// a copy of them keeps what it saw, and a cache that goes leaves its counts.
TEST_F(CacheTest, TheKernelCountersAddEveryCachesCountsAndKeepAGoneCachesCounts) {
  using K = Kernel_Statistics;
  struct Case {
    K::ECounter counter;
    int64_t expected;
  };
  // mCache: a read, a hit and a new page written; the other: a read and a hit.
  Case const cases[] = {{K::kCacheFoundPages, 2},
                        {K::kCacheRequestRead, 4},
                        {K::kCacheRequestWrite, 1},
                        {K::kCacheReadPages, 2},
                        {K::kCacheNewPages, 1}};
  Statistics const before(gKernelStatistics);
  auto mine = MakeFile(Filled(4096, 'm'));
  std::optional<Statistics> during;
  {
    Cache other(262144, 4096, Cache::kDataCache);
    auto theirs = MakeFile(Filled(4096, 't'), &other);
    mCache->GetPage(AspectOf(mine), 0, kZAccessRead);
    mCache->GetPage(AspectOf(mine), 10, kZAccessRead);
    mCache->GetPage(AspectOf(mine), 8192, kZAccessWrite);
    char bytes[4];
    other.ReadWithinPage(AspectOf(theirs), 0, bytes, 4);
    other.ReadWithinPage(AspectOf(theirs), 100, bytes, 4);
    during.emplace(gKernelStatistics);
    for (Case const& c : cases)
      EXPECT_EQ(during->Get(c.counter) - before.Get(c.counter), c.expected) << "counter " << c.counter;
  }
  for (Case const& c : cases)
    EXPECT_EQ(Counter(c.counter) - before.Get(c.counter), c.expected) << "gone, counter " << c.counter;
  mCache->GetPage(AspectOf(mine), 0, kZAccessRead);
  EXPECT_EQ(Counter(K::kCacheFoundPages) - during->Get(K::kCacheFoundPages), 1);
  EXPECT_EQ(during->Get(K::kCacheFoundPages) - before.Get(K::kCacheFoundPages), 2);
}

TEST_F(CacheTest, HitsFromManyThreadsOnTwoCachesAreAllCountedWhileOthersRead) {
  constexpr int kThreads = 4;
  constexpr int kRequests = 2000;
  Cache other(262144, 4096, Cache::kDataCache);
  auto mine = MakeFile(Filled(4096, 'm'));
  auto theirs = MakeFile(Filled(4096, 't'), &other);
  int64_t const found = Counter(Kernel_Statistics::kCacheFoundPages);
  int64_t const requests = Counter(Kernel_Statistics::kCacheRequestRead);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) EXPECT_GE(Counter(Kernel_Statistics::kCacheFoundPages), found);
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      Cache& cache = t % 2 == 0 ? *mCache : other;
      File_Aspect_Cached* aspect = AspectOf(t % 2 == 0 ? mine : theirs);
      for (int i = 0; i < kRequests; ++i) cache.GetPage(aspect, 0, kZAccessRead);
    });
  for (std::thread& thread : threads) thread.join();
  done.store(true);
  reader.join();
  // One load in each cache, every other request a hit.
  EXPECT_EQ(Counter(Kernel_Statistics::kCacheRequestRead) - requests, kThreads * kRequests);
  EXPECT_EQ(Counter(Kernel_Statistics::kCacheFoundPages) - found, kThreads * kRequests - 2);
}

TEST_F(CacheTest, ARunThatReadsShortLeavesThePagesToGetPage) {
  Cache cache(262144, 4096, Cache::kDataCache);
  auto file = MakeFile(Filled(4 * 4096, 'r'), &cache);
  file->mFailReads = true;
  EXPECT_EQ(ErrorCodeOf([&] { cache.LoadRun(AspectOf(file), 0, 4); }),
            static_cast<uint32_t>(ERR_OS_FILE_EOF));
  EXPECT_EQ(cache.get_FreePageCount(), cache.get_MaxPageCount());
  file->mFailReads = false;
  PageHeader_Ptr page = cache.GetPage(AspectOf(file), 4096, kZAccessRead);
  EXPECT_EQ(std::string(cache.PtrOf(page.get()), 4096), Filled(4096, 'r'));
}

TEST_F(CacheTest, EvictionFreesAQuarterOfTheOldestUnpinnedPages) {
  auto file = MakeFile(Filled(17 * 4096, 'e'));
  File_Aspect_Cached* aspect = AspectOf(file);
  for (uint32_t i = 0; i < 17; ++i) mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead);
  EXPECT_EQ(mCache->get_FreePageCount(), 0u);
  auto other = MakeFile(Filled(4096, 'f'));
  PageHeader_Ptr page = mCache->GetPage(AspectOf(other), 0, kZAccessRead);
  // Four freed, one of them taken again.
  EXPECT_EQ(mCache->get_FreePageCount(), 3u);
  EXPECT_EQ(aspect->get_PageCount(), 13u);
  // The oldest pages went first.
  uint32_t const reads = file->get_ReadCount();
  mCache->GetPage(aspect, 16 * 4096, kZAccessRead);
  EXPECT_EQ(file->get_ReadCount(), reads);
  mCache->GetPage(aspect, 0, kZAccessRead);
  EXPECT_EQ(file->get_ReadCount(), reads + 1);
  EXPECT_TRUE(mCache->Diagnoze());
}

// A pass over a cache without dirty pages frees a sixty-fourth of it (at
// least 64 pages), so that the cache stays nearly full; with dirty pages
// about, taken or passed over, it still frees a quarter.
TEST_F(CacheTest, EvictionFreesFewPagesWhileNoPageIsDirty) {
  struct Case {
    char const* name;
    uint32_t cachePages;
    uint32_t dirtyPages;
    uint32_t freedPages;
  };
  for (Case const& test : {Case{"clean pages of a large cache", 8193, 0, 128},
                           Case{"clean pages of a middling cache", 1025, 0, 64},
                           Case{"a few dirty pages passed over", 1025, 100, 256},
                           Case{"a third of the pages dirty", 1025, 342, 256}}) {
    SCOPED_TRACE(test.name);
    Cache cache((test.cachePages - 1) * 4096, 4096, Cache::kDataCache);
    ASSERT_EQ(cache.get_MaxPageCount(), test.cachePages);
    // Pages past the file's end cost no read and no memory of the file.
    auto file = MakeFile(Filled(4096, 'q'), &cache);
    File_Aspect_Cached* aspect = AspectOf(file);
    for (uint32_t i = 0; i < test.cachePages; ++i)
      cache.GetPage(aspect, uint64_t{i} * 4096, i < test.dirtyPages ? kZAccessWrite : kZAccessRead);
    ASSERT_EQ(cache.get_FreePageCount(), 0u);
    PageHeader_Ptr page = cache.GetPage(aspect, uint64_t{test.cachePages} * 4096, kZAccessRead);
    // The freed pages but the one just taken.
    EXPECT_EQ(cache.get_FreePageCount(), test.freedPages - 1);
    EXPECT_TRUE(cache.Diagnoze());
    page.reset();
    cache.FreePagesOf(GetCachedAspect(file.get()), false);
  }
}

// A new page takes the lowest free one, wherever pages were freed and
// whatever was taken since: freed pages at the low end are found again after
// higher ones were taken.
TEST_F(CacheTest, ANewPageTakesTheLowestFreePage) {
  auto odd = MakeFile(Filled(9 * 4096, 'o'));
  auto even = MakeFile(Filled(8 * 4096, 'e'));
  auto later = MakeFile(Filled(12 * 4096, 'l'));
  // The page the cache gives the file's page `n`, unpinned again at once.
  auto placeOf = [&](smart_ptr<FakeEmbeddedFile> const& file, uint32_t n) {
    return mCache->IndexOf(mCache->GetPage(AspectOf(file), uint64_t{n} * 4096, kZAccessRead).get());
  };
  // Taken in turns, the pages of the two files lie one by one.
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(placeOf(i % 2 == 0 ? odd : even, i / 2), i + 1);
  mCache->FreePagesOf(GetCachedAspect(even.get()), false);
  std::vector<uint32_t> taken;
  for (uint32_t n = 0; n < 3; ++n) taken.push_back(placeOf(later, n));
  EXPECT_EQ(taken, (std::vector<uint32_t>{2, 4, 6}));
  // Lower than the last taken, freed after it.
  mCache->FreePagesOf(GetCachedAspect(odd.get()), false);
  taken.clear();
  for (uint32_t n = 3; n < 12; ++n) taken.push_back(placeOf(later, n));
  EXPECT_EQ(taken, (std::vector<uint32_t>{1, 3, 5, 7, 8, 9, 10, 11, 12}));
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(CacheTest, APageReadAgainLongAfterItsLoadOutlivesEviction) {
  auto file = MakeFile(Filled(17 * 4096, 'e'));
  File_Aspect_Cached* aspect = AspectOf(file);
  for (uint32_t i = 0; i < 17; ++i) mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead);
  // The first page is the oldest; read again, it becomes the newest, while
  // the newest ones read again stay where they are.
  mCache->GetPage(aspect, 0, kZAccessRead);
  mCache->GetPage(aspect, 16 * 4096, kZAccessRead);
  auto other = MakeFile(Filled(4096, 'f'));
  PageHeader_Ptr page = mCache->GetPage(AspectOf(other), 0, kZAccessRead);
  EXPECT_EQ(aspect->get_PageCount(), 13u);
  uint32_t const reads = file->get_ReadCount();
  for (uint32_t i : {0u, 5u, 16u}) {
    SCOPED_TRACE(i);
    mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead);
    EXPECT_EQ(file->get_ReadCount(), reads);
  }
  // The four after the first went.
  mCache->GetPage(aspect, 4 * 4096, kZAccessRead);
  EXPECT_EQ(file->get_ReadCount(), reads + 1);
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(CacheTest, CachesOfFewerThanFourPagesStillEvict) {
  for (uint32_t pages = 1; pages <= 3; ++pages) {
    Cache small((pages - 1) * 4096, 4096, Cache::kMapCache);
    ASSERT_EQ(small.get_MaxPageCount(), pages);
    auto file = MakeFile(Filled((pages + 2) * 4096, 'k'), &small);
    File_Aspect_Cached* aspect = AspectOf(file);
    // A dirty page too: with nothing else to free it is written and freed.
    small.GetPage(aspect, 0, kZAccessWrite);
    for (uint32_t i = 1; i < pages + 2; ++i)
      EXPECT_EQ(small.GetPage(aspect, uint64_t{i} * 4096, kZAccessRead)->mLength, 4096u)
          << pages << " pages, page " << i;
    EXPECT_EQ(file->get_WriteCount(), 1u) << pages << " pages";
    EXPECT_TRUE(small.Diagnoze());
    small.FreePagesOf(GetCachedAspect(file.get()), false);
  }
}

TEST_F(CacheTest, EveryPagePinnedRefusesWithoutChange) {
  auto file = MakeFile(Filled(17 * 4096, 'g'));
  File_Aspect_Cached* aspect = AspectOf(file);
  std::vector<PageHeader_Ptr> pins;
  for (uint32_t i = 0; i < 17; ++i) pins.push_back(mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead));
  pins[3] = mCache->GetPage(aspect, 3 * 4096, kZAccessWrite);
  EXPECT_EQ(ErrorCodeOf([&] { mCache->GetPage(aspect, 17 * 4096, kZAccessRead); }), ERR_INSUFFICIENT_CACHE);
  EXPECT_EQ(mCache->get_FreePageCount(), 0u);
  EXPECT_EQ(aspect->get_PageCount(), 17u);
  EXPECT_TRUE(mCache->Diagnoze());
  // One pin fewer and the request succeeds.
  pins[5].reset();
  PageHeader_Ptr page = mCache->GetPage(aspect, 17 * 4096, kZAccessRead);
  EXPECT_EQ(page->mLength, 0u);
}

TEST_F(CacheTest, FewDirtyPagesArePassedOverThenWrittenWhenNothingElseIsFree) {
  auto file = MakeFile(Filled(17 * 4096, 'h'));
  File_Aspect_Cached* aspect = AspectOf(file);
  // Two dirty pages (under 30 %) at the old end; the rest clean.
  mCache->GetPage(aspect, 0, kZAccessWrite);
  mCache->GetPage(aspect, 4096, kZAccessWrite);
  for (uint32_t i = 2; i < 17; ++i) mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead);
  auto other = MakeFile();
  mCache->GetPage(AspectOf(other), 0, kZAccessRead);
  EXPECT_EQ(file->get_WriteCount(), 0u);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 2u);
  // Pin every clean page: only the dirty ones can go, so they are written.
  std::vector<PageHeader_Ptr> pins;
  for (uint32_t i = 2; i < 17; ++i) pins.push_back(mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead));
  auto third = MakeFile();
  for (uint32_t i = 0; i < 4; ++i) mCache->GetPage(AspectOf(third), uint64_t{i} * 4096, kZAccessRead);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 0u);
  EXPECT_EQ(file->get_WriteCount(), 1u) << "the two neighbours go out in one write";
  EXPECT_EQ(file->get_WritesAheadOfJournal(), 0u);
  EXPECT_TRUE(mCache->Diagnoze());
}

// The page's number in its first bytes and its last, so that a page written
// in another's place, cut or shifted shows.
std::string Marked(uint32_t page) {
  std::string const mark = "page " + std::to_string(page) + ";";
  std::string bytes = Filled(4096, '.');
  bytes.replace(0, mark.size(), mark);
  bytes.replace(4096 - mark.size(), mark.size(), mark);
  return bytes;
}

TEST_F(CacheTest, AFlushWritesEachStretchOfNeighbouringPagesInOneWrite) {
  Cache cache(64 * 4096, 4096, Cache::kDataCache);
  // 41 pages, the last one short.
  auto file = MakeFile(Filled(40 * 4096 + 100, 'a'), &cache);
  File_Aspect_Cached* aspect = AspectOf(file);
  struct Case {
    std::vector<uint32_t> dirty;
    uint32_t writes;
  };
  // Pages from `first` up to `last`, or down to it.
  auto run = [](uint32_t first, uint32_t last) {
    std::vector<uint32_t> pages;
    for (uint32_t page = first; page != last; page = first < last ? page + 1 : page - 1)
      pages.push_back(page);
    pages.push_back(last);
    return pages;
  };
  auto join = [](std::vector<std::vector<uint32_t>> const& parts) {
    std::vector<uint32_t> pages;
    for (std::vector<uint32_t> const& part : parts) pages.insert(pages.end(), part.begin(), part.end());
    return pages;
  };
  Case const cases[] = {
      // More than a write takes: the rest goes in a second one.
      {run(0, 16), 2},
      // Made dirty against the file's order.
      {run(36, 20), 2},
      {join({run(20, 10), {0, 2, 1, 5, 8, 7}}), 4},
      // A short last page goes out alone, after its full neighbours.
      {join({run(40, 30), run(0, 5)}), 3},
      // So few that they are written one by one.
      {{0, 1, 2}, 3},
  };
  for (Case const& c : cases) {
    std::string expected = file->bytes();
    // Made dirty in the case's order, which is not the file's.
    for (uint32_t page : c.dirty) {
      PageHeader_Ptr held = cache.GetPage(aspect, uint64_t{page} * 4096, kZAccessWrite);
      uint32_t const length = held->mLength;
      std::string const bytes = Marked(page).substr(0, length);
      std::memcpy(cache.PtrOf(held.get()), bytes.data(), length);
      expected.replace(size_t{page} * 4096, length, bytes);
    }
    mVolume->ForgetJournal();
    uint32_t const writes = file->get_WriteCount();
    int64_t const pages = Counter(Kernel_Statistics::kCacheWritePages);
    cache.Flush(aspect, false);
    std::string const label = "pages " + testing::PrintToString(c.dirty);
    EXPECT_EQ(file->get_WriteCount() - writes, c.writes) << label;
    EXPECT_EQ(Counter(Kernel_Statistics::kCacheWritePages) - pages, static_cast<int64_t>(c.dirty.size()))
        << label;
    EXPECT_TRUE(file->bytes() == expected) << label;
    EXPECT_EQ(file->get_WritesAheadOfJournal(), 0u) << label;
    EXPECT_FALSE(aspect->HasDirtyPages()) << label;
    EXPECT_EQ(cache.get_DirtyPageCount(), 0u) << label;
  }
  // A joined write that fails leaves every page of it dirty, to be written
  // by the next flush.
  std::string expected = file->bytes();
  for (uint32_t page = 0; page < 17; ++page) {
    PageHeader_Ptr held = cache.GetPage(aspect, uint64_t{page} * 4096, kZAccessWrite);
    std::string const bytes = Marked(page + 100);
    std::memcpy(cache.PtrOf(held.get()), bytes.data(), bytes.size());
    expected.replace(size_t{page} * 4096, bytes.size(), bytes);
  }
  file->mFailWrites = true;
  EXPECT_EQ(ErrorCodeOf([&] { cache.Flush(aspect, false); }), ERR_OS_FILE_READ_ONLY);
  EXPECT_EQ(cache.get_DirtyPageCount(), 17u);
  file->mFailWrites = false;
  cache.Flush(aspect, false);
  EXPECT_TRUE(file->bytes() == expected);
  EXPECT_EQ(cache.get_DirtyPageCount(), 0u);
  EXPECT_TRUE(cache.Diagnoze());
  cache.FreePagesOf(GetCachedAspect(file.get()), false);
}

TEST_F(CacheTest, EvictionWritesNeighbouringDirtyPagesInOneWrite) {
  auto file = MakeFile(Filled(17 * 4096, 'e'));
  File_Aspect_Cached* aspect = AspectOf(file);
  // Six dirty pages (30 % of 17) at the old end, made dirty from the last.
  for (uint32_t page = 6; page-- > 0;) {
    PageHeader_Ptr held = mCache->GetPage(aspect, uint64_t{page} * 4096, kZAccessWrite);
    std::string const bytes = Marked(page);
    std::memcpy(mCache->PtrOf(held.get()), bytes.data(), bytes.size());
  }
  for (uint32_t page = 6; page < 17; ++page) mCache->GetPage(aspect, uint64_t{page} * 4096, kZAccessRead);
  auto other = MakeFile();
  mCache->GetPage(AspectOf(other), 0, kZAccessRead);
  // The four oldest, pages 5 to 2, went in one write.
  EXPECT_EQ(file->get_WriteCount(), 1u);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 2u);
  EXPECT_EQ(file->get_WritesAheadOfJournal(), 0u);
  std::string const bytes = file->bytes();
  for (uint32_t page = 0; page < 6; ++page)
    EXPECT_TRUE(bytes.substr(size_t{page} * 4096, 4096) == (page >= 2 ? Marked(page) : Filled(4096, 'e')))
        << "page " << page;
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(CacheTest, FirstDirtyingJournalsTheOldContentOnceAndTheJournalIsSyncedBeforeWriting) {
  auto file = MakeFile(Filled(5000, 'i'));
  File_Aspect_Cached* aspect = AspectOf(file);
  {
    PageHeader_Ptr page = mCache->GetPage(aspect, 0, kZAccessWrite);
    Put(page, 0, "new");
    mCache->SetPageDirty(page);
    PageHeader_Ptr second = mCache->GetPage(aspect, 4096, kZAccessWrite);
    Put(second, 10, "more");
  }
  auto journaled = mVolume->journaled();
  ASSERT_EQ(journaled.size(), 2u);
  EXPECT_EQ(journaled[0], Filled(4096, 'i'));
  EXPECT_EQ(journaled[4096], Filled(904, 'i') + Filled(3192, '\0'));
  EXPECT_TRUE(mVolume->get_JournalPending());
  mCache->Flush(aspect, false);
  EXPECT_FALSE(mVolume->get_JournalPending());
  EXPECT_EQ(file->get_WritesAheadOfJournal(), 0u);
  EXPECT_EQ(file->bytes().substr(0, 5), "newii");
  EXPECT_EQ(file->bytes().substr(4096 + 10, 4), "more");
  EXPECT_FALSE(aspect->HasDirtyPages());
  EXPECT_EQ(mCache->get_DirtyPageCount(), 0u);
}

TEST_F(CacheTest, AShortPageIsJournaledAsTheDiskHoldsItNotAsCut) {
  // The file is cut in the cache to 5000 bytes, then its second page
  // changes: a rollback restores the old length, so the journal must keep
  // the bytes behind the cut that the disk still holds.
  std::string const old = Filled(4096, 'a') + Filled(3904, 'b');
  auto file = MakeFile(old);
  File_Aspect_Cached* aspect = AspectOf(file);
  mCache->GetPage(aspect, 4096, kZAccessRead);
  mCache->FreePagesPastLengthOf(aspect, 5000);
  Put(mCache->GetPage(aspect, 4096, kZAccessWrite), 0, "cut");
  auto journaled = mVolume->journaled();
  ASSERT_EQ(journaled.count(4096), 1u);
  EXPECT_EQ(journaled[4096], Filled(3904, 'b') + Filled(192, '\0'));
}

TEST_F(CacheTest, FreePagesPastLength) {
  struct Case {
    uint64_t length;
    bool keepsSecond;
    uint32_t secondLength;
  };
  for (Case const c : {Case{5000, true, 904}, Case{8192, true, 4096}, Case{4096, false, 0}}) {
    SCOPED_TRACE(c.length);
    auto file = MakeFile(Filled(3 * 4096, 'j'));
    File_Aspect_Cached* aspect = AspectOf(file);
    for (uint32_t i = 0; i < 3; ++i) mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead);
    mCache->FreePagesPastLengthOf(aspect, c.length);
    EXPECT_EQ(aspect->get_PageCount(), c.keepsSecond ? 2u : 1u);
    uint32_t const reads = file->get_ReadCount();
    PageHeader_Ptr second = mCache->GetPage(aspect, 4096, kZAccessRead);
    EXPECT_EQ(file->get_ReadCount(), reads + (c.keepsSecond ? 0u : 1u));
    if (c.keepsSecond) {
      EXPECT_EQ(second->mLength, c.secondLength);
      EXPECT_EQ(PageText(second, c.secondLength, 4096 - c.secondLength), Filled(4096 - c.secondLength, '\0'));
    }
    EXPECT_TRUE(mCache->Diagnoze());
    mCache->FreePagesOf(aspect, false);
  }
}

TEST_F(CacheTest, FreePagesOfWithoutFlushDiscardsChanges) {
  auto file = MakeFile(Filled(8192, 'k'));
  File_Aspect_Cached* aspect = AspectOf(file);
  Put(mCache->GetPage(aspect, 0, kZAccessWrite), 0, "x");
  Put(mCache->GetPage(aspect, 4096, kZAccessWrite), 0, "y");
  auto other = MakeFile(Filled(10, 'z'));
  mCache->GetPage(AspectOf(other), 0, kZAccessWrite);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 3u);
  mCache->FreePagesOf(aspect, false);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 1u);
  EXPECT_EQ(file->get_WriteCount(), 0u);
  EXPECT_EQ(aspect->get_PageCount(), 0u);
  EXPECT_EQ(mCache->get_FreePageCount(), 16u);
  mCache->FreePagesOf(AspectOf(other), true);
  EXPECT_EQ(other->get_WriteCount(), 1u);
  EXPECT_TRUE(mCache->get_IsEmpty());
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(CacheTest, ClosingTheFileWritesAndDropsItsPages) {
  auto file = MakeFile(Filled(100, 'l'));
  Put(mCache->GetPage(AspectOf(file), 0, kZAccessWrite), 0, "closed");
  file->Close();
  EXPECT_EQ(file->bytes().substr(0, 8), "closedll");
  EXPECT_TRUE(mCache->get_IsEmpty());
  EXPECT_EQ(mCache->get_DirtyPageCount(), 0u);
}

TEST_F(CacheTest, PinnedPageOutlivesItsFile) {
  PageHeader_Ptr page;
  {
    auto file = MakeFile(Filled(100, 'm'));
    page = mCache->GetPage(AspectOf(file), 0, kZAccessWrite);
    mCache->GetPage(AspectOf(file), 4096, kZAccessRead);
  }
  EXPECT_EQ(page->mFile, nullptr);
  EXPECT_EQ(mCache->get_FreePageCount(), 16u);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 0u);
  page.reset();
  // The forgotten page is reused by eviction.
  auto file = MakeFile(Filled(17 * 4096, 'n'));
  for (uint32_t i = 0; i < 17; ++i) mCache->GetPage(AspectOf(file), uint64_t{i} * 4096, kZAccessRead);
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(CacheTest, LoadErrorFreesThePageAndPasses) {
  auto file = MakeFile(Filled(100, 'o'));
  file->mFailReads = true;
  EXPECT_EQ(ErrorCodeOf([&] { mCache->GetPage(AspectOf(file), 0, kZAccessRead); }), ERR_OS_FILE_EOF);
  EXPECT_TRUE(mCache->get_IsEmpty());
  EXPECT_EQ(AspectOf(file)->get_PageCount(), 0u);
  EXPECT_TRUE(mCache->Diagnoze());
  file->mFailReads = false;
  EXPECT_EQ(mCache->GetPage(AspectOf(file), 0, kZAccessRead)->mLength, 100u);
}

TEST_F(CacheTest, WriteErrorKeepsThePageDirty) {
  auto file = MakeFile(Filled(100, 'p'));
  Put(mCache->GetPage(AspectOf(file), 0, kZAccessWrite), 0, "q");
  file->mFailWrites = true;
  EXPECT_EQ(ErrorCodeOf([&] { mCache->Flush(AspectOf(file), false); }), ERR_OS_FILE_READ_ONLY);
  EXPECT_TRUE(AspectOf(file)->HasDirtyPages());
  file->mFailWrites = false;
  mCache->Flush(AspectOf(file), false);
  EXPECT_EQ(file->bytes().substr(0, 2), "qp");
  EXPECT_FALSE(AspectOf(file)->HasDirtyPages());
}

// Bytes 00 01 02 03 04 05 06 07 ... as the file keeps them.
std::string Counting(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

TEST_F(CacheTest, SwappedVolumePagesAreNativeInTheCacheAndSwappedOnDisk) {
  mVolume->mNeedSwap = true;
  auto file = MakeFile(Counting(4096));
  AddWordSwapper(file);
  File_Aspect_Cached* aspect = AspectOf(file);
  {
    PageHeader_Ptr page = mCache->GetPage(aspect, 0, kZAccessWrite);
    EXPECT_EQ(PageText(page, 0, 8), std::string("\x03\x02\x01\x00\x07\x06\x05\x04", 8));
    Put(page, 0, std::string("\x0d\x0c\x0b\x0a", 4));
  }
  // The journal gets the page as it is on disk.
  EXPECT_EQ(mVolume->journaled()[0], Counting(4096));
  mCache->Flush(aspect, false);
  EXPECT_EQ(file->bytes().substr(0, 8), std::string("\x0a\x0b\x0c\x0d\x04\x05\x06\x07", 8));
  PageHeader_Ptr page = mCache->GetPage(aspect, 0, kZAccessWrite);
  EXPECT_TRUE(page->mSwapped);
  EXPECT_EQ(PageText(page, 0, 4), std::string("\x0d\x0c\x0b\x0a", 4));
  Put(page, 4, std::string("\x11\x10\x0f\x0e", 4));
  PageHeader* raw = page.get();
  page.reset();
  // In place: the page is left in the file's order until it is asked for again.
  mCache->Flush(aspect, true);
  EXPECT_EQ(file->bytes().substr(0, 8), std::string("\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11", 8));
  EXPECT_FALSE(raw->mSwapped);
  EXPECT_EQ(std::string(mCache->PtrOf(raw), 4), std::string("\x0a\x0b\x0c\x0d", 4));
  page = mCache->GetPage(aspect, 0, kZAccessRead);
  EXPECT_EQ(page.get(), raw);
  EXPECT_EQ(PageText(page, 0, 4), std::string("\x0d\x0c\x0b\x0a", 4));
}

class CacheCipherTest : public CacheFixture {
 protected:
  void Encrypt(smart_ptr<FakeEmbeddedFile> const& file) {
    smart_ptr<EncryptionKey> key(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>("secret"), 6));
    file->put_Encryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt),
                        I_Encryptor::kEncrypt);
    file->put_Encryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt),
                        I_Encryptor::kDecrypt);
    file->put_UserFlag(true);
  }
};

TEST_F(CacheCipherTest, ShortPageIsWrittenAsWholeEncryptedBlocks) {
  auto file = MakeFile();
  Encrypt(file);
  File_Aspect_Cached* aspect = AspectOf(file);
  Put(mCache->GetPage(aspect, 0, kZAccessWrite), 0, Filled(100, 'r'));
  mCache->FreePagesOf(aspect, true);
  std::string const disk = file->bytes();
  ASSERT_EQ(disk.size(), 104u);
  EXPECT_EQ(disk.find("rrrrrrrr"), std::string::npos);
  PageHeader_Ptr page = mCache->GetPage(aspect, 0, kZAccessRead);
  EXPECT_EQ(page->mLength, 104u);
  EXPECT_EQ(PageText(page, 0, 104), Filled(100, 'r') + Filled(4, '\0'));
}

TEST_F(CacheCipherTest, JournalGetsTheEncryptedForm) {
  auto file = MakeFile();
  Encrypt(file);
  File_Aspect_Cached* aspect = AspectOf(file);
  Put(mCache->GetPage(aspect, 0, kZAccessWrite), 0, Filled(16, 's'));
  mCache->FreePagesOf(aspect, true);
  std::string const disk = file->bytes();
  Put(mCache->GetPage(aspect, 0, kZAccessWrite), 0, "t");
  EXPECT_EQ(mVolume->journaled()[0].substr(0, 16), disk);
}

TEST_F(CacheCipherTest, RequiredEncryptionWithoutCipherFails) {
  auto file = MakeFile(Filled(100, 'u'));
  file->put_UserFlag(true);
  EXPECT_EQ(ErrorCodeOf([&] { mCache->GetPage(AspectOf(file), 0, kZAccessRead); }),
            ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  EXPECT_TRUE(mCache->get_IsEmpty());
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(CacheTest, SegmentsAreAllocatedForPagesPastTheFilesSegments) {
  mVolume->mSegmentSize = 8192;
  auto file = MakeFile();
  File_Aspect_Cached* aspect = AspectOf(file);
  PageHeader_Ptr inFirst = mCache->GetPage(aspect, 4096, kZAccessWrite);
  inFirst->mLength = 4096;
  mCache->AllocateVolumeSegmentsIfNeededFor(inFirst.get());
  EXPECT_TRUE(file->ensured().empty());
  PageHeader_Ptr inThird = mCache->GetPage(aspect, 16384, kZAccessWrite);
  inThird->mLength = 10;
  mCache->AllocateVolumeSegmentsIfNeededFor(inThird.get());
  ASSERT_EQ(file->ensured().size(), 1u);
  EXPECT_EQ(file->ensured()[0], std::make_pair(uint64_t{16384}, uint64_t{10}));
  EXPECT_EQ(file->mRecord.mSegmentCount, 3u);
}

// A write-back gate that another thread holds while it is busy.
class TestGate final : public WriteBackGate {
 public:
  bool try_lock() override {
    ++mTries;
    if (mBusy || mHeld) return false;
    mHeld = true;
    return true;
  }
  void unlock() override { mHeld = false; }

  bool mBusy = false;
  bool mHeld = false;
  int mTries = 0;
};

TEST_F(CacheTest, EvictionOnlyTriesTheWriteBackGateOfDirtyPages) {
  auto file = MakeFile(Filled(17 * 4096, 'q'));
  File_Aspect_Cached* aspect = AspectOf(file);
  TestGate gate;
  aspect->put_WriteBackGate(&gate);
  gate.mBusy = true;
  // Clean pages of a gated file go without the gate.
  for (uint32_t i = 0; i < 17; ++i) mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead);
  auto other = MakeFile();
  mCache->GetPage(AspectOf(other), 0, kZAccessRead);
  EXPECT_EQ(gate.mTries, 0);
  mCache->FreePagesOf(GetCachedAspect(file.get()), false);
  mCache->FreePagesOf(GetCachedAspect(other.get()), false);
  // Two dirty pages, every clean page pinned: only the dirty ones could go,
  // and their gate is busy, so the request fails instead of waiting.
  mCache->GetPage(aspect, 0, kZAccessWrite);
  mCache->GetPage(aspect, 4096, kZAccessWrite);
  std::vector<PageHeader_Ptr> pins;
  for (uint32_t i = 2; i < 17; ++i) pins.push_back(mCache->GetPage(aspect, uint64_t{i} * 4096, kZAccessRead));
  EXPECT_EQ(ErrorCodeOf([&] { mCache->GetPage(AspectOf(other), 0, kZAccessRead); }), ERR_INSUFFICIENT_CACHE);
  EXPECT_GT(gate.mTries, 0);
  EXPECT_EQ(file->get_WriteCount(), 0u);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 2u);
  EXPECT_TRUE(mCache->Diagnoze());
  // With the gate free the pages are written under it and freed.
  gate.mBusy = false;
  mCache->GetPage(AspectOf(other), 0, kZAccessRead);
  EXPECT_EQ(file->get_WriteCount(), 2u);
  EXPECT_EQ(mCache->get_DirtyPageCount(), 0u);
  EXPECT_FALSE(gate.mHeld) << "the gate is left after the write";
  EXPECT_TRUE(mCache->Diagnoze());
}

TEST_F(CacheTest, PlainFilesAreNotJournaled) {
  smart_ptr<File_RAM> file(new File_RAM);
  file->Create();
  file->Write("plain", 0, 5);
  new File_Aspect_Cached(file.get(), mCache.get());
  File_Aspect_Cached* aspect = GetCachedAspect(file.get()).get();
  Put(mCache->GetPage(aspect, 0, kZAccessWrite), 0, "P");
  mCache->Flush(aspect, true);
  char bytes[5];
  file->Read(bytes, 0, 5);
  EXPECT_EQ(std::string(bytes, 5), "Plain");
  EXPECT_TRUE(mVolume->journaled().empty());
}

}  // namespace
}  // namespace tqr::test
