// A value held together with the lock that guards it. A function that takes
// a `Locked const&` takes it as proof that its caller holds the lock.
#pragma once

#include <utility>

namespace tqr {

template <class T, class Lock>
class Locked {
 public:
  template <class... Args>
  explicit Locked(Args&&... args) : mValue(std::forward<Args>(args)...) {}
  Locked(Locked const&) = delete;
  Locked& operator=(Locked const&) = delete;

  void lock() const { mLock.lock(); }
  bool try_lock() const { return mLock.try_lock(); }
  void unlock() const { mLock.unlock(); }

  // Only while the lock is held.
  T& get() const { return mValue; }

 private:
  mutable Lock mLock;
  mutable T mValue;
};

}  // namespace tqr
