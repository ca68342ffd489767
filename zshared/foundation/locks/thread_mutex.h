// Recursive mutual-exclusion lock. The depth mirrors the holder's nesting.
// try_lock returns at once: false when another thread holds the lock.
#pragma once

#include <mutex>

namespace tqr {

class Thread_Mutex_Win {
 public:
  Thread_Mutex_Win() = default;
  ~Thread_Mutex_Win() = default;
  Thread_Mutex_Win(Thread_Mutex_Win const&) = delete;
  Thread_Mutex_Win& operator=(Thread_Mutex_Win const&) = delete;

  void lock() {
    mutex_.lock();
    ++depth_;
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    ++depth_;
    return true;
  }
  void unlock() {
    --depth_;
    mutex_.unlock();
  }

  // Nesting depth of the current holder; only meaningful to the holder.
  int depth() const { return depth_; }

 private:
  std::recursive_mutex mutex_;
  int depth_ = 0;
};

}  // namespace tqr
