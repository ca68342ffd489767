// A reader-writer lock that the thread holding it exclusively may take again
// in either mode. A thread that holds it only shared never asks for it
// exclusively; the volume's operations are ordered so that this holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <thread>

#include "zkernel/storage/cache/file_aspect_cached.h"

namespace tqr {

// It is also the gate that writing back a cached page of the volume's file
// table needs (see WriteBackGate): eviction only tries it.
class VolumeLock final : public WriteBackGate {
 public:
  void lock() {
    if (IsOwner()) {
      ++mDepth;
      return;
    }
    mLock.lock();
    mOwner.store(std::this_thread::get_id(), std::memory_order_release);
    mDepth = 1;
  }
  // Without waiting; the owner takes it again. A thread that holds it
  // shared is refused like any other.
  bool try_lock() override {
    if (IsOwner()) {
      ++mDepth;
      return true;
    }
    if (!mLock.try_lock()) return false;
    mOwner.store(std::this_thread::get_id(), std::memory_order_release);
    mDepth = 1;
    return true;
  }
  void unlock() override {
    if (--mDepth != 0) return;
    mOwner.store(std::thread::id(), std::memory_order_release);
    mLock.unlock();
  }
  void lock_shared() {
    if (IsOwner())
      ++mDepth;
    else
      mLock.lock_shared();
  }
  void unlock_shared() {
    if (IsOwner())
      --mDepth;
    else
      mLock.unlock_shared();
  }
  bool IsOwner() const { return mOwner.load(std::memory_order_acquire) == std::this_thread::get_id(); }

 private:
  std::shared_mutex mLock;
  std::atomic<std::thread::id> mOwner{};
  uint32_t mDepth = 0;  // only the owner touches it
};

}  // namespace tqr
