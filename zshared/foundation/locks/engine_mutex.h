// The lock behind the engine guards. A guard takes it only when its thread
// does not hold it already (the thread's flag says so), so it never nests and
// needs no owner or depth: taking and leaving it free are one atomic operation
// each, inline, and only a thread that must wait enters the kernel. Every
// client call of a statement takes it once, a dozen times per statement.
// try_lock returns at once: false when any thread holds the lock.
#pragma once

#include <atomic>

namespace tqr {

class EngineMutex {
 public:
  EngineMutex() = default;
  EngineMutex(EngineMutex const&) = delete;
  EngineMutex& operator=(EngineMutex const&) = delete;

  void lock() {
    int expected = kFree;
    if (!mState.compare_exchange_strong(expected, kTaken, std::memory_order_acquire,
                                        std::memory_order_relaxed))
      LockContended(expected);
  }
  bool try_lock() {
    int expected = kFree;
    return mState.compare_exchange_strong(expected, kTaken, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }
  void unlock() {
    if (mState.exchange(kFree, std::memory_order_release) == kWaitedFor) WakeOne();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kTaken = 1;
  // Taken, and some thread may sleep on it: leaving it free wakes one.
  static constexpr int kWaitedFor = 2;

  void LockContended(int seen);
  void WakeOne();

  std::atomic<int> mState{kFree};
};

}  // namespace tqr
