#include "zshared/foundation/threads/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/threads/thread_init.h"
#include "zshared/foundation/threads/zasync.h"

namespace tqr {
namespace {

TEST(ThreadPool, SizeNeverDropsBelowOne) {
  ThreadPool pool(0);
  EXPECT_EQ(pool.get_Size(), 1u);
  pool.Resize(4);
  EXPECT_EQ(pool.get_Size(), 4u);
  pool.Resize(0);
  EXPECT_EQ(pool.get_Size(), 1u);
}

TEST(ThreadPool, GrowsPastTheInlineWorkersAndShrinksBack) {
  ThreadPool pool(2);
  for (unsigned size : {40u, 33u, 32u, 35u, 3u}) {
    pool.Resize(size);
    EXPECT_EQ(pool.get_Size(), size);
    std::atomic<int> ran{0};
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 50; ++i) futures.push_back(pool.push([&ran] { ++ran; }));
    for (auto& f : futures) f.get();
    EXPECT_EQ(ran, 50);
    EXPECT_TRUE(pool.get_thread(static_cast<int>(size) - 1).joinable());
  }
}

TEST(ThreadPool, ResultsAndErrorsTravelInFutures) {
  ThreadPool pool(3);
  auto sum = pool.push([](int a, int b) { return a + b; }, 2, 40);
  auto failing = pool.push([]() -> int { throw std::runtime_error("job failed"); });
  EXPECT_EQ(sum.get(), 42);
  EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST(ThreadPool, OneWorkerRunsJobsInSubmissionOrder) {
  ThreadPool pool(1);
  std::vector<int> order;
  std::vector<std::future<void>> futures;
  for (int i = 0; i < 20; ++i) futures.push_back(pool.push([&order, i] { order.push_back(i); }));
  for (auto& f : futures) f.get();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(ThreadPool, PopTakesAQueuedJobWithoutRunningIt) {
  ThreadPool pool(1);
  std::latch release(1);
  auto blocker = pool.push([&release] { release.wait(); });
  // Wait until the only worker holds the blocker, then queue one more job.
  while (!pool.IsFuncQueueEmpty()) std::this_thread::yield();
  std::atomic<bool> ran{false};
  auto queued = pool.push([&ran] { ran = true; });
  EXPECT_FALSE(pool.IsFuncQueueEmpty());
  std::function<void()> job = pool.pop();
  EXPECT_TRUE(static_cast<bool>(job));
  EXPECT_TRUE(pool.IsFuncQueueEmpty());
  EXPECT_FALSE(static_cast<bool>(pool.pop()));
  release.count_down();
  blocker.get();
  EXPECT_FALSE(ran);
  job();
  EXPECT_TRUE(ran);
}

TEST(ThreadPool, ShrinkingLetsRunningJobsFinish) {
  ThreadPool pool(4);
  std::atomic<int> finished{0};
  std::vector<std::future<void>> futures;
  for (int i = 0; i < 4; ++i)
    futures.push_back(pool.push([&finished] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ++finished;
    }));
  while (!pool.IsFuncQueueEmpty()) std::this_thread::yield();
  pool.Resize(1);
  EXPECT_EQ(pool.get_Size(), 1u);
  for (auto& f : futures) f.get();
  EXPECT_EQ(finished, 4);
}

TEST(ThreadPool, DestructionDiscardsQueuedJobs) {
  std::future<void> discarded;
  std::atomic<bool> ran{false};
  std::atomic<bool> destroying{false};
  std::latch release(1);
  std::future<void> blocker;
  std::thread releaser;
  {
    ThreadPool pool(1);
    // The blocker outlasts the start of the destruction by far, so the
    // worker sees its stop flag before it could take the queued job.
    blocker = pool.push([&release] {
      release.wait();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    while (!pool.IsFuncQueueEmpty()) std::this_thread::yield();
    discarded = pool.push([&ran] { ran = true; });
    releaser = std::thread([&] {
      while (!destroying) std::this_thread::yield();
      release.count_down();
    });
    destroying = true;
  }
  releaser.join();
  blocker.get();
  EXPECT_FALSE(ran);
  EXPECT_THROW(discarded.get(), std::future_error);
}

TEST(ThreadPool, IdleWorkersAreCounted) {
  ThreadPool pool(2);
  // Generous: a loaded machine may take long to schedule the workers.
  for (int i = 0; i < 6000 && pool.get_IdleThreadCount() != 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(pool.get_IdleThreadCount(), 2);
}

// Installs a pool in the process-wide hook for one test.
class InstalledPool : public ::testing::Test {
 protected:
  void SetUp() override { gpThreadPool = &mPool; }
  void TearDown() override { gpThreadPool = nullptr; }
  ThreadPool mPool{3};
};

TEST(Zasync, WithoutPoolRaisesTheInternalError) {
  ASSERT_EQ(gpThreadPool, nullptr);
  bool called = false;
  try {
    zasync([&called] { called = true; });
    ADD_FAILURE();
  } catch (const xInternalError& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INTERNAL_ERROR);
  }
  EXPECT_FALSE(called);
  // The memory operations then work on the calling thread.
  std::vector<char> area(kParallelMemoryPiece + 7, 'a'), copy(area.size(), 'b');
  memset_mt(area.data(), 'z', static_cast<unsigned>(area.size()));
  memcpy_mt(copy.data(), area.data(), static_cast<unsigned>(area.size()));
  EXPECT_EQ(copy.back(), 'z');
  EXPECT_THROW(details::memset_mt(area.data(), 0, 10), xInternalError);
}

TEST_F(InstalledPool, ZasyncRunsOnThePool) {
  auto id = zasync([] { return std::this_thread::get_id(); });
  EXPECT_NE(id.get(), std::this_thread::get_id());
}

TEST_F(InstalledPool, LargeFillsAndCopiesAreSplitAndComplete) {
  const unsigned size = 25000000;
  std::vector<unsigned char> area(size, 1), copy(size, 0);
  memset_mt(area.data(), 0xAB, size);
  memcpy_mt(copy.data(), area.data(), size);
  EXPECT_EQ(area.front(), 0xAB);
  EXPECT_EQ(area[kParallelMemoryPiece], 0xAB);
  EXPECT_EQ(area.back(), 0xAB);
  EXPECT_EQ(copy, area);
  // Exactly one piece: through the pool for a copy, on the caller for a fill.
  std::vector<unsigned char> one(kParallelMemoryPiece, 3), oneCopy(kParallelMemoryPiece, 0);
  memset_mt(one.data(), 5, kParallelMemoryPiece);
  memcpy_mt(oneCopy.data(), one.data(), kParallelMemoryPiece);
  EXPECT_EQ(oneCopy.back(), 5);
}

TEST(ProcessorCount, OptimalCountIsAtLeastTwo) {
  unsigned processors = GetProcessorCount();
  EXPECT_GE(processors, 1u);
  EXPECT_EQ(GetOptimalThreadCount(), processors == 1 ? 2u : processors);
}

}  // namespace
}  // namespace tqr
