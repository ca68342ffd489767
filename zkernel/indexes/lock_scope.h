// Holds a mutex for a scope; Leave lets it go early, once.
#pragma once

#include "zshared/foundation/locks/thread_mutex.h"

namespace tqr {

class StCriticalSection {
 public:
  explicit StCriticalSection(Thread_Mutex_Win& mutex) : mMutex(&mutex) {
    mMutex->lock();
    mOwns = true;
  }
  ~StCriticalSection() { Leave(); }
  StCriticalSection(StCriticalSection const&) = delete;
  StCriticalSection& operator=(StCriticalSection const&) = delete;

  void Leave() {
    if (!mOwns) return;
    mOwns = false;
    mMutex->unlock();
  }
  bool get_Owns() const { return mOwns; }

 private:
  Thread_Mutex_Win* mMutex;
  bool mOwns = false;
};

}  // namespace tqr
