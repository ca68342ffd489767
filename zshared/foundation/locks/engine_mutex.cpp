#include "zshared/foundation/locks/engine_mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tqr {

namespace {

int* Word(std::atomic<int>& state) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
  return reinterpret_cast<int*>(&state);
}

}  // namespace

void EngineMutex::LockContended(int seen) {
  // A waiter marks the lock waited-for before it sleeps, so that the holder
  // wakes it; the mark may outlive the last waiter, which costs one spare wake.
  if (seen != kWaitedFor) seen = mState.exchange(kWaitedFor, std::memory_order_acquire);
  while (seen != kFree) {
    // Returns at once when the word is no longer waited-for, and on signals.
    syscall(SYS_futex, Word(mState), FUTEX_WAIT_PRIVATE, kWaitedFor, nullptr, nullptr, 0);
    seen = mState.exchange(kWaitedFor, std::memory_order_acquire);
  }
}

void EngineMutex::WakeOne() {
  syscall(SYS_futex, Word(mState), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace tqr
