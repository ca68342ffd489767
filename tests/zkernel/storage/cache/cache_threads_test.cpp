// Several threads share one small cache: each changes the pages of its own
// file through handles and iterators while the others' requests evict, so
// pins, eviction of clean and dirty pages, journaling and flushing overlap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/free_for_another_thread.h"
#include "tests/zkernel/storage/cache/cache_fixture.h"
#include "zkernel/storage/cache/cache_mutex.h"
#include "zkernel/storage/cache/make_file_iterator.h"

namespace tqr::test {
namespace {

class CacheThreadsTest : public CacheFixture, public ::testing::WithParamInterface<bool> {
 protected:
  template <class Work>
  static void RunOnThreads(uint32_t count, Work const& work) {
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < count; ++t) threads.emplace_back(work, t);
    for (std::thread& thread : threads) thread.join();
  }
};

TEST_P(CacheThreadsTest, ThreadsKeepTheirOwnPagesIntact) {
  constexpr uint32_t kThreads = 4;
  constexpr uint32_t kPages = 24;
  constexpr uint32_t kSteps = 1500;
  bool const swapped = GetParam();
  // 33 pages for 96 file pages: most requests evict.
  mCache = std::make_unique<Cache>(32 * 4096, 4096, Cache::kDataCache);
  // A volume per file, so that each journal knows its own pages.
  std::vector<smart_ptr<FakeVolume>> volumes;
  std::vector<smart_ptr<FakeEmbeddedFile>> files;
  std::vector<std::string> expected;
  for (uint32_t t = 0; t < kThreads; ++t) {
    volumes.emplace_back(new FakeVolume);
    volumes.back()->mNeedSwap = swapped;
    files.push_back(
        MakeFile(std::string(kPages * 4096, static_cast<char>('a' + t)), nullptr, volumes.back().get()));
    if (swapped) AddWordSwapper(files.back());
    expected.push_back(files.back()->bytes());
  }
  std::atomic<uint32_t> failures{0};
  auto work = [&](uint32_t t) {
    std::mt19937 random(t + 1);
    File_Aspect_Cached* aspect = AspectOf(files[t]);
    std::string& model = expected[t];
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, files[t]);
    std::vector<PageHeader_Ptr> held;
    for (uint32_t step = 0; step < kSteps; ++step) {
      uint32_t const page = random() % kPages;
      uint32_t const at = page * 4096 + random() % 4092;
      uint32_t const value = (t << 24) | step;
      switch (random() % 5) {
        case 0: {  // a handle that stays a while
          PageHeader_Ptr handle = mCache->GetPage(aspect, at, kZAccessWrite);
          std::memcpy(mCache->PtrOf(handle.get()) + at % 4096, &value, 4);
          std::memcpy(model.data() + at, &value, 4);
          held.push_back(std::move(handle));
          if (held.size() > 2) held.erase(held.begin());
          break;
        }
        case 1: {  // an iterator write
          iterator->put_Position(at);
          iterator->Write(&value, 4);
          std::memcpy(model.data() + at, &value, 4);
          break;
        }
        case 2: {  // a read checked against what this thread wrote
          uint32_t seen = 0;
          iterator->put_Position(at);
          iterator->Read(&seen, 4);
          if (std::memcmp(&seen, model.data() + at, 4) != 0) ++failures;
          break;
        }
        case 3: {
          PageHeader_Ptr handle = mCache->GetPage(aspect, at, kZAccessRead);
          if (std::memcmp(mCache->PtrOf(handle.get()) + at % 4096, model.data() + at, 4) != 0) ++failures;
          break;
        }
        default:
          if (step % 50 == 0) mCache->Flush(aspect, step % 100 == 0);
          break;
      }
    }
  };
  RunOnThreads(kThreads, work);
  EXPECT_EQ(failures.load(), 0u);
  EXPECT_TRUE(mCache->Diagnoze());
  for (uint32_t t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    mCache->FreePagesOf(AspectOf(files[t]), true);
    std::string bytes = files[t]->bytes();
    if (swapped)
      for (size_t at = 0; at < bytes.size(); at += 4096) WordSwapper::Swap(bytes.data() + at);
    EXPECT_TRUE(bytes == expected[t]);
    EXPECT_EQ(files[t]->get_WritesAheadOfJournal(), 0u);
  }
  EXPECT_TRUE(mCache->get_IsEmpty());
  EXPECT_EQ(mCache->get_DirtyPageCount(), 0u);
}

// Three threads read and view the pages of one file through iterators of
// their own while their requests evict each other's pages; in the swapped
// order each page is converted once however many threads load it. Views
// are sometimes held over the next steps, so pins and unpinned reads mix.
TEST_P(CacheThreadsTest, ThreadsSwitchingPagesOfOneFileSeeItsBytes) {
  constexpr uint32_t kThreads = 3;
  constexpr uint32_t kPages = 40;
  constexpr uint32_t kSteps = 3000;
  bool const swapped = GetParam();
  mCache = std::make_unique<Cache>(16 * 4096, 4096, Cache::kDataCache);
  smart_ptr<FakeVolume> volume(new FakeVolume);
  volume->mNeedSwap = swapped;
  std::string bytes(kPages * 4096, '\0');
  for (size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>((at * 131 + at / 4096) % 251);
  smart_ptr<FakeEmbeddedFile> file = MakeFile(bytes, nullptr, volume.get());
  // What a reader sees: the processor's order.
  std::string native = bytes;
  if (swapped) {
    AddWordSwapper(file);
    for (size_t at = 0; at < native.size(); at += 4096) WordSwapper::Swap(native.data() + at);
  }
  std::atomic<uint32_t> failures{0};
  auto work = [&](uint32_t t) {
    std::mt19937 random(t + 7);
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    PageView held;
    for (uint32_t step = 0; step < kSteps; ++step) {
      uint32_t const at = (random() % kPages) * 4096 + random() % 4088;
      iterator->put_Position(at);
      switch (random() % 3) {
        case 0: {
          uint64_t seen = 0;
          if (iterator->Read(&seen, 8) != 8 || std::memcmp(&seen, native.data() + at, 8) != 0) ++failures;
          break;
        }
        case 1: {
          uint32_t seen = 0;
          iterator->Read(&seen, 4);
          // A second read on the page makes it current.
          iterator->Read(&seen, 4);
          if (std::memcmp(&seen, native.data() + at + 4, 4) != 0) ++failures;
          break;
        }
        default: {
          PageView view = iterator->ViewPage();
          if (!view.mData || std::memcmp(view.mData + at % 4096, native.data() + at, 8) != 0) ++failures;
          if (step % 4 == 0) held = std::move(view);
          break;
        }
      }
    }
  };
  RunOnThreads(kThreads, work);
  EXPECT_EQ(failures.load(), 0u);
  EXPECT_TRUE(mCache->Diagnoze());
  mCache->FreePagesOf(AspectOf(file), true);
  EXPECT_TRUE(file->bytes() == bytes);
  EXPECT_TRUE(mCache->get_IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(, CacheThreadsTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "SwappedOrder" : "NativeOrder");
                         });

// The cache's mutex nests on its holder's thread and shuts every other
// thread out until the holder has left it as often as it took it.
TEST(CacheMutexTest, NestsForItsHolderOnly) {
  CacheMutex mutex;
  mutex.lock();
  ASSERT_TRUE(mutex.try_lock());
  mutex.lock();
  for (int depth = 3; depth > 0; --depth) {
    SCOPED_TRACE(depth);
    EXPECT_FALSE(test::FreeForAnotherThread(mutex));
    mutex.unlock();
  }
  EXPECT_TRUE(test::FreeForAnotherThread(mutex));
}

TEST(CacheMutexTest, CountsRightUnderFourThreads) {
  CacheMutex mutex;
  uint64_t count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard outer(mutex);
        std::lock_guard inner(mutex);
        ++count;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count, 80000u);
}

}  // namespace
}  // namespace tqr::test
