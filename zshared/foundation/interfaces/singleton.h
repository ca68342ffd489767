// Lazily created process-wide instances. Readers that find the instance use
// it without locking; the first reader creates it under the class's own lock.
// Destroying the instance clears the pointer so that a later access makes a
// new one.
#pragma once

#include <atomic>

#include "zshared/foundation/locks/thread_mutex.h"

namespace tqr {

template <class T>
class Singleton {
 public:
  static T* Instance() {
    T* p = sInstance.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<Thread_Mutex_Win> guard(Lock());
    p = sInstance.load(std::memory_order_relaxed);
    if (!p) {
      p = new T();
      sInstance.store(p, std::memory_order_release);
    }
    return p;
  }

  // The instance if one exists, without creating it.
  static T* Peek() { return sInstance.load(std::memory_order_acquire); }

  // Destroys the current instance, if any, under the class's lock.
  static void Destroy() {
    std::lock_guard<Thread_Mutex_Win> guard(Lock());
    delete sInstance.load(std::memory_order_acquire);
  }

  // The class's own lock, usable from static initialisers of other libraries.
  static Thread_Mutex_Win& Lock() {
    static Thread_Mutex_Win lock;
    return lock;
  }

  virtual ~Singleton() {
    // Upcast the published pointer: `this` is no longer a T here.
    T* current = sInstance.load(std::memory_order_acquire);
    if (current && static_cast<Singleton*>(current) == this) {
      sInstance.compare_exchange_strong(current, nullptr, std::memory_order_acq_rel);
    }
  }

 protected:
  Singleton() = default;
  Singleton(Singleton const&) = delete;
  Singleton& operator=(Singleton const&) = delete;

 private:
  static inline std::atomic<T*> sInstance{nullptr};
};

// A singleton that nothing destroys while the process runs.
template <class T>
class SingletonEternal : public Singleton<T> {
 protected:
  SingletonEternal() = default;
};

}  // namespace tqr
