// Leasing per-thread system localizable objects from their pool.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/kernel_strings.h"
#include "zkernel/text/strings/localizable_sys.h"
#include "zkernel/text/strings/object_lease_pool.h"
#include "zshared/foundation/hooks/hooks.h"

namespace tqr {
namespace {

class Item final : public UnknownImpl<I_Unknown> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }
};

ObjectPool<I_Unknown>::Maker Counting(std::atomic<int>& made) {
  return [&made] {
    ++made;
    return smart_ptr<I_Unknown>(new Item());
  };
}

TEST(ObjectPool, AnObjectGivenBackIsLeasedAgainBeforeANewOneIsMade) {
  std::atomic<int> made{0};
  ObjectPool<I_Unknown> pool(Counting(made));
  smart_ptr<I_Unknown> first = pool.Lease();
  smart_ptr<I_Unknown> second = pool.Lease();
  EXPECT_NE(first, second);
  pool.GiveBack(first.get());
  EXPECT_EQ(pool.Lease(), first);
  EXPECT_EQ(made.load(), 2);
  EXPECT_EQ(pool.get_Count(), 2u);
}

TEST(ObjectPool, GivingBackAStrangerChangesNothing) {
  std::atomic<int> made{0};
  ObjectPool<I_Unknown> pool(Counting(made), 1);
  smart_ptr<I_Unknown> leased = pool.Lease();
  smart_ptr<I_Unknown> stranger(new Item());
  pool.GiveBack(stranger.get());
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    pool.Lease();
    got = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got.load()) << "the only object is still leased";
  pool.GiveBack(leased.get());
  waiter.join();
  EXPECT_TRUE(got.load());
}

TEST(ObjectPool, AtItsMaximumALeaseWaitsForTheObjectGivenBack) {
  std::atomic<int> made{0};
  ObjectPool<I_Unknown> pool(Counting(made), 1);
  smart_ptr<I_Unknown> held = pool.Lease();
  smart_ptr<I_Unknown> later;
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    later = pool.Lease();
    got = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got.load());
  pool.GiveBack(held.get());
  waiter.join();
  EXPECT_EQ(later, held);
  EXPECT_EQ(made.load(), 1);
}

TEST(ObjectPool, EveryWaitingLeaseWakesForAnObjectGivenBack) {
  std::atomic<int> made{0};
  ObjectPool<I_Unknown> pool(Counting(made), 2);
  smart_ptr<I_Unknown> held[2] = {pool.Lease(), pool.Lease()};
  std::atomic<int> got{0};
  std::thread waiters[2];
  for (std::thread& waiter : waiters)
    waiter = std::thread([&] {
      smart_ptr<I_Unknown> object = pool.Lease();
      ++got;
      pool.GiveBack(object.get());
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(got.load(), 0) << "both objects are still leased";
  // Given back one after the other, and again by each waiter: no waiter is
  // left asleep beside a free object.
  pool.GiveBack(held[0].get());
  pool.GiveBack(held[1].get());
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(got.load(), 2);
  EXPECT_EQ(made.load(), 2);
}

TEST(TLSPooledVar, ResettingOrReplacingALeaseGivesItBack) {
  std::atomic<int> made{0};
  ObjectPool<I_Unknown> pool(Counting(made), 2);
  {
    TLS_Pooled_Var<I_Unknown> slot;
    slot.Set(&pool, pool.Lease());
    I_Unknown* first = slot.get();
    slot.Set(&pool, pool.Lease());
    EXPECT_NE(slot.get(), first);
    EXPECT_EQ(pool.Lease().get(), first) << "the replaced lease went back";
  }
  EXPECT_EQ(made.load(), 2);
  // The slot ended with its scope: its object is free again, so a third
  // lease needs no third object even though one is still leased above.
  EXPECT_NE(pool.Lease(), nullptr);
  EXPECT_EQ(made.load(), 2);
}

class LocalizableSysTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseKernelStrings(); }
};

TEST_F(LocalizableSysTest, AThreadKeepsItsObjectAndAFinishedThreadsObjectIsReused) {
  smart_ptr<I_Localizable> mine = GetLocalizableSys_Exclusive();
  EXPECT_EQ(GetLocalizableSys_Exclusive(), mine);
  I_Localizable* first = nullptr;
  std::thread([&] { first = GetLocalizableSys_Exclusive().get(); }).join();
  EXPECT_NE(first, mine.get());
  uint32_t const pooled = GetLocalizableSysPool().get_Count();
  I_Localizable* second = nullptr;
  std::thread([&] { second = GetLocalizableSys_Exclusive().get(); }).join();
  EXPECT_NE(second, mine.get());
  EXPECT_EQ(GetLocalizableSysPool().get_Count(), pooled) << "the next thread took a returned object";
}

TEST_F(LocalizableSysTest, TwoLiveThreadsHoldDifferentObjects) {
  std::atomic<int> arrived{0};
  I_Localizable* seen[2] = {nullptr, nullptr};
  auto run = [&](int i) {
    seen[i] = GetLocalizableSys_Exclusive().get();
    ++arrived;
    while (arrived.load() < 2) std::this_thread::yield();
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(GetLocalizableSys_Shared().get(), seen[0]);
}

}  // namespace
}  // namespace tqr
