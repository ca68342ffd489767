#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"
#include "zshared/foundation/locks/semaphore.h"
#include "zshared/foundation/locks/spinlock.h"

namespace tqr {
namespace {

template <class Lock>
bool OtherThreadCanTake(Lock& lock) {
  bool took = false;
  std::thread([&] {
    took = lock.try_lock();
    if (took) lock.unlock();
  }).join();
  return took;
}

TEST(EngineLock, NestedGuardsTakeTheLockOnce) {
  {
    StGlobalEngineLock outer;
    EXPECT_TRUE(outer.owns_lock());
    {
      StGlobalEngineLock inner;
      EXPECT_FALSE(inner.owns_lock());
    }
    EXPECT_TRUE(gIsGlobalLockTaken.Get());
    EXPECT_FALSE(OtherThreadCanTake(GetGlobalEngineLock()));
  }
  EXPECT_FALSE(gIsGlobalLockTaken.Get());
  EXPECT_TRUE(OtherThreadCanTake(GetGlobalEngineLock()));
}

TEST(EngineLock, DiagnoseWorkerTakesNoLock) {
  std::thread([] {
    gIsThisDiagnoseMTThread = true;
    StGlobalEngineLock guard;
    EXPECT_FALSE(guard.owns_lock());
    EXPECT_FALSE(gIsGlobalLockTaken.Get());
  }).join();
  EXPECT_TRUE(OtherThreadCanTake(GetGlobalEngineLock()));
}

TEST(EngineLock, GuardsOfManyThreadsExcludeEachOther) {
  // A plain counter: a lost increment means two guards held the lock at once,
  // and a thread that slept on the lock and was never woken hangs the test.
  long counter = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&counter] {
      for (int i = 0; i < kRounds; ++i) {
        StGlobalEngineLock guard;
        long const seen = counter;
        if (i % 64 == 0) std::this_thread::yield();
        counter = seen + 1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
  EXPECT_TRUE(OtherThreadCanTake(GetGlobalEngineLock()));
}

TEST(EngineLock, AWaiterTakesTheLockWhenItsHolderLeaves) {
  std::atomic<bool> waiting{false};
  std::atomic<bool> took{false};
  std::thread waiter;
  {
    StGlobalEngineLock guard;
    waiter = std::thread([&] {
      waiting = true;
      StGlobalEngineLock inner;
      took = inner.owns_lock();
    });
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(took);
  }
  waiter.join();
  EXPECT_TRUE(took);
}

TEST(EngineLock, TheGetterReturnsOneObjectToAllThreads) {
  EngineMutex* const mine = &GetGlobalEngineLock();
  std::vector<EngineMutex*> seen(4);
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s] { s = &GetGlobalEngineLock(); });
  for (auto& t : threads) t.join();
  for (auto* s : seen) EXPECT_EQ(s, mine);
}

TEST(ThreadMutex, TryLockReturnsAtOnceWhenHeldElsewhere) {
  Thread_Mutex_Win lock;
  lock.lock();
  EXPECT_TRUE(lock.try_lock());  // re-entrant on the holder
  EXPECT_EQ(lock.depth(), 2);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(OtherThreadCanTake(lock));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  lock.unlock();
  lock.unlock();
  EXPECT_TRUE(OtherThreadCanTake(lock));
}

TEST(NamedLocks, EveryGetterReturnsOneObjectToAllThreads) {
  using Getter = Thread_Mutex_Win& (*)();
  Getter getters[] = {GetLocalizableLock,       GetReindexMTLock,    GetDiagnoseMTLock,
                      GetLogFolderCreationLock, GetLogTimeStampLock, GetWarningLogLock,
                      GetTunesLogLock,          GetReportsLogLock,   GetTaskManagerLock,
                      GetNotificationCenterLock};
  std::set<Thread_Mutex_Win*> distinct;
  for (Getter g : getters) {
    Thread_Mutex_Win* mine = &g();
    std::vector<Thread_Mutex_Win*> seen(4);
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s, g] { s = &g(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, mine);
    distinct.insert(mine);
  }
  EXPECT_EQ(distinct.size(), std::size(getters));
}

TEST(Spinlock, TryLockFailsWhileTakenAndUnlockFrees) {
  Spinlock spin;
  EXPECT_TRUE(spin.try_lock());
  EXPECT_FALSE(spin.try_lock());
  spin.unlock();
  EXPECT_TRUE(spin.try_lock());
  spin.unlock();

  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        spin.lock();
        ++counter;
        spin.unlock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

TEST(TlsVar, EachThreadSeesItsOwnValueDefaultFalse) {
  TLS_SimpleType_Var<bool> flag(true);
  EXPECT_TRUE(flag.Get());
  std::thread([&] {
    EXPECT_FALSE(flag.Get());
    flag = true;
    EXPECT_TRUE(flag.Get());
  }).join();
  flag = false;
  EXPECT_FALSE(flag.Get());
}

// More variables than the thread-local table holds, so some keep the heap
// form: every one is still a value of its own per thread, whichever form.
TEST(TlsVar, ManyVariablesKeepTheirOwnValues) {
  constexpr int kCount = 40;
  std::vector<std::unique_ptr<TLS_SimpleType_Var<int>>> vars;
  for (int i = 0; i < kCount; ++i) vars.push_back(std::make_unique<TLS_SimpleType_Var<int>>(i + 1));
  std::thread([&] {
    for (int i = 0; i < kCount; ++i) {
      EXPECT_EQ(vars[i]->Get(), 0) << "variable " << i;
      vars[i]->Set(-i);
    }
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(vars[i]->Get(), -i) << "variable " << i;
  }).join();
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(vars[i]->Get(), i + 1) << "variable " << i;
}

// A variable made after another one went may reuse its place; a thread that
// wrote the old one must still read the new one's default.
TEST(TlsVar, ANewVariableNeverReadsAGoneOnesValue) {
  for (int round = 0; round < 40; ++round) {
    auto gone = std::make_unique<TLS_SimpleType_Var<bool>>(true);
    ASSERT_TRUE(gone->Get());
    gone.reset();
    TLS_SimpleType_Var<bool> fresh;
    EXPECT_FALSE(fresh.Get()) << "round " << round;
  }
}

// A type too large for a table cell keeps the heap form.
TEST(TlsVar, ALargerTypeIsPerThreadToo) {
  TLS_SimpleType_Var<uint64_t> wide(uint64_t{1} << 40);
  std::thread([&] {
    EXPECT_EQ(wide.Get(), 0u);
    wide = 7;
    EXPECT_EQ(wide.Get(), 7u);
  }).join();
  EXPECT_EQ(wide.Get(), uint64_t{1} << 40);
}

TEST(Semaphore, PostReleasesAWaiter) {
  Semaphore sem(0);
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    sem.Wait();
    passed = true;
  });
  sem.Post();
  waiter.join();
  EXPECT_TRUE(passed);
}

}  // namespace
}  // namespace tqr
