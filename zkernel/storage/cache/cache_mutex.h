// The page cache's mutex. It is re-entrant: writing a page back may reach
// the cache again on the same thread. The holder is known by its thread,
// so a thread that holds it only counts, and one that does not takes and
// leaves the lock with one atomic operation each; only a thread that must
// wait enters the kernel. Every page a file iterator moves to takes it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "zshared/foundation/locks/engine_mutex.h"

namespace tqr {

class CacheMutex {
 public:
  CacheMutex() = default;
  CacheMutex(CacheMutex const&) = delete;
  CacheMutex& operator=(CacheMutex const&) = delete;

  void lock() {
    uintptr_t const self = ThreadTag();
    // Only this thread ever stores its own tag, and it clears it before it
    // lets go: the tag read is this thread's own last word on it.
    if (mOwner.load(std::memory_order_relaxed) == self) {
      ++mDepth;
      return;
    }
    mMutex.lock();
    mOwner.store(self, std::memory_order_relaxed);
    mDepth = 1;
  }
  bool try_lock() {
    uintptr_t const self = ThreadTag();
    if (mOwner.load(std::memory_order_relaxed) == self) {
      ++mDepth;
      return true;
    }
    if (!mMutex.try_lock()) return false;
    mOwner.store(self, std::memory_order_relaxed);
    mDepth = 1;
    return true;
  }
  void unlock() {
    if (--mDepth > 0) return;
    mOwner.store(0, std::memory_order_relaxed);
    mMutex.unlock();
  }

 private:
  static uintptr_t ThreadTag() { return static_cast<uintptr_t>(pthread_self()); }

  EngineMutex mMutex;
  std::atomic<uintptr_t> mOwner{0};
  // Only the holder reads or writes it.
  uint32_t mDepth = 0;
};

}  // namespace tqr
