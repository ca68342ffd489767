// Recursive mutual-exclusion lock. The depth mirrors the holder's nesting.
// try_lock returns at once: false when another thread holds the lock.
#pragma once

#include <mutex>

namespace tqr {

// The POSIX implementation of the recursive thread mutex.
class Thread_Mutex_Win {
 public:
  Thread_Mutex_Win() = default;
  ~Thread_Mutex_Win() = default;
  Thread_Mutex_Win(Thread_Mutex_Win const&) = delete;
  Thread_Mutex_Win& operator=(Thread_Mutex_Win const&) = delete;

  void lock() {
    mMutex.lock();
    ++mDepth;
  }
  bool try_lock() {
    if (!mMutex.try_lock()) return false;
    ++mDepth;
    return true;
  }
  void unlock() {
    --mDepth;
    mMutex.unlock();
  }

  // Nesting depth of the current holder; only meaningful to the holder.
  int depth() const { return mDepth; }

 private:
  std::recursive_mutex mMutex;
  int mDepth = 0;
};

}  // namespace tqr
