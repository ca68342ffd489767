// Non-re-entrant spin lock that backs off: a few immediate retries, then
// yields, then short sleeps on every other attempt.
#pragma once

#include <atomic>
#include <cstdint>

namespace tqr {

class Spinlock {
 public:
  Spinlock() = default;
  Spinlock(Spinlock const&) = delete;
  Spinlock& operator=(Spinlock const&) = delete;

  // A free lock is taken inline; only a held one costs a call.
  void lock() {
    if (!try_lock()) LockContended();
  }
  bool try_lock() { return mFlag.exchange(1, std::memory_order_acquire) == 0; }
  void unlock() { mFlag.store(0, std::memory_order_release); }

 private:
  void LockContended();

  std::atomic<int32_t> mFlag{0};
};

}  // namespace tqr
