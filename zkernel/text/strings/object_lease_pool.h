// A pool of counted objects that threads lease one at a time, and the
// thread-local slot that holds a thread's lease and gives it back when the
// thread ends. Objects are made on demand up to a maximum count; a thread
// that finds all of them leased at the maximum waits until one comes back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

template <class T>
class ObjectPool {
 public:
  using Maker = std::function<smart_ptr<T>()>;

  explicit ObjectPool(Maker maker, uint32_t maxCount = std::numeric_limits<uint32_t>::max())
      : mMake(std::move(maker)), mMaxCount(maxCount) {}
  // Releases every pooled object, leased or not: the pool outlives its
  // leases.
  virtual ~ObjectPool() {
    std::lock_guard<std::mutex> guard(mMutex);
    mEntries.clear();
  }
  ObjectPool(ObjectPool const&) = delete;
  ObjectPool& operator=(ObjectPool const&) = delete;

  // The first object not leased, a new one while the pool is below its
  // maximum, or else the first one given back.
  smart_ptr<T> Lease() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      for (Entry& entry : mEntries)
        if (!entry.inUse) {
          entry.inUse = true;
          return entry.object;
        }
      if (mEntries.size() < mMaxCount) {
        smart_ptr<T> made = mMake();
        mEntries.push_back({made, true});
        return made;
      }
      ++mWaiting;
      mFree.wait(lock);
      --mWaiting;
    }
  }

  // Ends the lease of an object of this pool; others are ignored.
  void GiveBack(T const* object) {
    bool waiting = false;
    {
      std::lock_guard<std::mutex> guard(mMutex);
      for (Entry& entry : mEntries)
        if (entry.object.get() == object) entry.inUse = false;
      waiting = mWaiting != 0;
    }
    // A pool below its maximum never makes a lease wait: most give-backs
    // have nobody to wake.
    if (waiting) mFree.notify_one();
  }

  uint32_t get_Count() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return static_cast<uint32_t>(mEntries.size());
  }

 private:
  struct Entry {
    smart_ptr<T> object;
    bool inUse;
  };

  Maker mMake;
  uint32_t mMaxCount;
  mutable std::mutex mMutex;
  std::condition_variable mFree;
  // The leases waiting on mFree, counted under mMutex.
  uint32_t mWaiting = 0;
  std::vector<Entry> mEntries;
};

// One thread's lease from a pool. Declared thread_local; the lease ends when
// the slot is reset or the thread ends.
template <class T>
class TLS_Pooled_Var {
 public:
  TLS_Pooled_Var() = default;
  ~TLS_Pooled_Var() { Reset(); }
  TLS_Pooled_Var(TLS_Pooled_Var const&) = delete;
  TLS_Pooled_Var& operator=(TLS_Pooled_Var const&) = delete;

  T* get() const { return mObject.get(); }
  // Ends the previous lease, then keeps the new one.
  void Set(ObjectPool<T>* pool, smart_ptr<T> object) {
    Reset();
    mPool = pool;
    mObject = std::move(object);
  }
  void Reset() {
    if (mPool && mObject) mPool->GiveBack(mObject.get());
    mObject = nullptr;
    mPool = nullptr;
  }

 private:
  ObjectPool<T>* mPool = nullptr;
  smart_ptr<T> mObject;
};

}  // namespace tqr
