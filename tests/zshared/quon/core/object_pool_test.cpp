#include "zshared/quon/core/object_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_set>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/scalars.h"

#if defined(__SANITIZE_ADDRESS__) || defined(ZARQUINE_RUNS_UNDER_ASAN)
#define POOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_ASAN 1
#endif
#endif
#if POOL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace quon;
using namespace quon::internal;

namespace {

// The leak-checking run of the tests switches the pool off.
bool pooling() {
  char const* setting = std::getenv("ZARQUINE_OBJECT_POOL");
  return !(setting && std::strcmp(setting, "off") == 0);
}

bool aligned(void const* p) {
  return reinterpret_cast<uintptr_t>(p) % object_pool::alignment == 0;
}

// Blocks of one size taken on a thread of their own, which ends before the
// call returns.
std::vector<void*> take_on_new_thread(std::size_t size, int count) {
  std::vector<void*> taken;
  std::thread([&] {
    for (int i = 0; i < count; ++i) taken.push_back(object_pool::allocate(size));
  }).join();
  return taken;
}

std::size_t count_in(std::vector<void*> const& blocks, std::unordered_set<void*> const& set) {
  std::size_t n = 0;
  for (void* p : blocks) n += set.count(p);
  return n;
}

// Made on a thread before its first allocation, a holder is destroyed after
// the thread has handed its cache back.
struct late_holder {
  Any value;
};
thread_local late_holder t_late;

}  // namespace

TEST(ObjectPool, SizesRoundUpToTheirClassAndLargeOnesGoToTheNormalAllocator) {
  struct Case {
    std::size_t size, block;
  } const cases[] = {
      {0, 64},    {1, 64},      {64, 64},     {65, 128},    {200, 256},   {256, 256},       {257, 320},
      {520, 640}, {1100, 1280}, {4095, 4096}, {4096, 4096}, {4097, 4160}, {100000, 100032},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(object_pool::block_size(c.size), c.block);
    void* p = object_pool::allocate(c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned(p));
    EXPECT_EQ(object_pool::owns(p), pooling() && c.size <= object_pool::largest_class);
    std::memset(p, 0xA5, c.size);
    object_pool::deallocate(p);
  }
  object_pool::deallocate(nullptr);
}

TEST(ObjectPool, FloatsTakeTheFourHeaderGroupsAndNothingMore) {
  // Four 64-byte groups, the flags byte at the start of the last, the double
  // behind it: nothing of the allocator is added.
  EXPECT_EQ(sizeof(object_value_float), 4 * object_alignment);
  EXPECT_EQ(object_pool::block_size(sizeof(object_value_float)), 4 * object_alignment);
  uint64_t bytes = object_pool::thread_pooled_bytes();
  Any f(1.5);
  EXPECT_EQ(object_pool::thread_pooled_bytes() - bytes, pooling() ? 4 * object_alignment : 0);
}

TEST(ObjectPool, ThreadStatisticsCountBlocksAndPooledBytes) {
  struct Case {
    std::size_t size, pooled;
  } const cases[] = {{10, 64}, {300, 320}, {4096, 4096}, {5000, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.size);
    uint64_t blocks = object_pool::thread_allocations();
    uint64_t bytes = object_pool::thread_pooled_bytes();
    void* p = object_pool::allocate(c.size);
    EXPECT_EQ(object_pool::thread_allocations(), blocks + 1);
    EXPECT_EQ(object_pool::thread_pooled_bytes(), bytes + (pooling() ? c.pooled : 0));
    object_pool::deallocate(p);
  }
}

TEST(ObjectPool, SwitchedOffItLeavesEveryBlockToTheNormalAllocator) {
  void* p = object_pool::allocate(64);
  EXPECT_EQ(object_pool::owns(p), pooling());
  object_pool::deallocate(p);
}

TEST(ObjectPool, FreedBlocksServeAgain) {
  if (!pooling()) GTEST_SKIP() << "the pool is switched off";
  // Taken and freed one at a time, a class cycles through few blocks.
  std::unordered_set<void*> seen;
  for (int i = 0; i < 100000; ++i) {
    void* p = object_pool::allocate(200);
    seen.insert(p);
    object_pool::deallocate(p);
  }
  EXPECT_LE(seen.size(), 1024u);
  // A crowd freed together comes back to the next crowd of its class.
  std::vector<void*> first(10000), second(10000);
  for (void*& p : first) p = object_pool::allocate(300);
  for (void* p : first) object_pool::deallocate(p);
  for (void*& p : second) p = object_pool::allocate(300);
  EXPECT_GE(count_in(second, std::unordered_set<void*>(first.begin(), first.end())), 9500u);
  for (void* p : second) object_pool::deallocate(p);
}

TEST(ObjectPool, BlocksFreedOnAnotherThreadServeAThirdOne) {
  if (!pooling()) GTEST_SKIP() << "the pool is switched off";
  std::vector<void*> taken = take_on_new_thread(700, 20000);
  std::thread([&] {
    for (void* p : taken) object_pool::deallocate(p);
  }).join();
  std::vector<void*> again = take_on_new_thread(700, 20000);
  EXPECT_GE(count_in(again, std::unordered_set<void*>(taken.begin(), taken.end())), 19000u);
  for (void* p : again) object_pool::deallocate(p);
}

TEST(ObjectPool, ObjectReleasedAfterItsThreadsCacheIsGoneServesAgain) {
  if (!pooling()) GTEST_SKIP() << "the pool is switched off";
  void* released = nullptr;
  std::thread([&] {
    late_holder& holder = t_late;
    holder.value = Any(2.5);
    released = holder.value.get();
  }).join();
  ASSERT_NE(released, nullptr);
  std::vector<void*> next = take_on_new_thread(sizeof(object_value_float), 1);
  EXPECT_EQ(next[0], released);
  object_pool::deallocate(next[0]);
}

TEST(ObjectPool, SeveralThreadsTakeAndFreeEachOthersBlocks) {
  constexpr int threads = 8;
  constexpr int rounds = 20000;
  constexpr std::size_t sizes[] = {16, 64, 100, 256, 300, 700, 1500, 4096, 5000, 70000};
  struct block {
    void* p;
    std::size_t size;
    uint64_t stamp;
  };
  std::mutex mailbox_lock;
  std::vector<block> mailbox;
  std::atomic<int> damaged{0};
  auto stamp = [](block const& b) {
    std::memcpy(b.p, &b.stamp, sizeof b.stamp);
    std::memcpy(static_cast<char*>(b.p) + b.size - sizeof b.stamp, &b.stamp, sizeof b.stamp);
  };
  auto check_and_free = [&](block const& b) {
    uint64_t head, tail;
    std::memcpy(&head, b.p, sizeof head);
    std::memcpy(&tail, static_cast<char*>(b.p) + b.size - sizeof tail, sizeof tail);
    if (head != b.stamp || tail != b.stamp || !aligned(b.p)) ++damaged;
    object_pool::deallocate(b.p);
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      std::mt19937 random(t);
      std::vector<block> mine;
      for (int i = 0; i < rounds; ++i) {
        std::size_t size = sizes[random() % std::size(sizes)];
        block b{object_pool::allocate(size), size, (uint64_t(t) << 32) | uint32_t(i)};
        stamp(b);
        mine.push_back(b);
        switch (random() % 4) {
          case 0: {  // hand the oldest to whichever thread comes for it
            std::lock_guard guard(mailbox_lock);
            mailbox.push_back(mine.front());
            mine.erase(mine.begin());
            break;
          }
          case 1: {  // free what the others handed over
            std::vector<block> handed;
            {
              std::lock_guard guard(mailbox_lock);
              handed.swap(mailbox);
            }
            for (block const& h : handed) check_and_free(h);
            break;
          }
          case 2:
            check_and_free(mine.back());
            mine.pop_back();
            break;
          default:
            break;
        }
      }
      for (block const& b : mine) check_and_free(b);
    });
  for (std::thread& w : workers) w.join();
  for (block const& b : mailbox) check_and_free(b);
  EXPECT_EQ(damaged.load(), 0);
}

#if POOL_TEST_ASAN

TEST(ObjectPool, FreedBlocksAndTheTailOfABlockArePoisoned) {
  if (!pooling()) GTEST_SKIP() << "the pool is switched off";
  auto* p = static_cast<char*>(object_pool::allocate(100));
  EXPECT_EQ(__asan_region_is_poisoned(p, 100), nullptr);
  EXPECT_TRUE(__asan_address_is_poisoned(p + 100));
  EXPECT_TRUE(__asan_address_is_poisoned(p + 127));
  object_pool::deallocate(p);
  EXPECT_TRUE(__asan_address_is_poisoned(p));
}

// Reads a float after its release, once two more floats have been made.
void read_released_float() {
  Any f(1.5);
  auto const* raw = static_cast<object_value_float const*>(f.get());
  f = Any();
  Any g(2.5);
  Any h(3.5);
  volatile double v = raw->value();
  (void)v;
}

TEST(ObjectPoolDeathTest, UseAfterFreeIsReportedWhileTheClassServesOthers) {
  EXPECT_DEATH(read_released_float(), "use-after-(poison|free)");
}

#endif
