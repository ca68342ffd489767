// One-word busy lock for short critical sections: no owner, not recursive.
// Waiters yield the thread between attempts; holders must never call code that
// may take the same lock again.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace quon {

class spinlock {
 public:
  spinlock() noexcept = default;
  spinlock(spinlock const&) = delete;
  spinlock& operator=(spinlock const&) = delete;

  void lock() noexcept {
    while (m_word.exchange(1, std::memory_order_acquire) != 0) std::this_thread::yield();
  }
  bool try_lock() noexcept { return m_word.exchange(1, std::memory_order_acquire) == 0; }
  void unlock() noexcept { m_word.store(0, std::memory_order_release); }

 private:
  std::atomic<uint32_t> m_word{0};
};

}  // namespace quon
