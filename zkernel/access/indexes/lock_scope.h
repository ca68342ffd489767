// Holds a mutex for a scope; Leave lets it go early, once.
#pragma once

#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"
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

// Diagnose workers skip the engine lock; on their threads the operations
// that change an index serialise on the (re-entrant) diagnose lock instead.
// On any other thread the guard does nothing.
class StDiagnoseLock {
 public:
  StDiagnoseLock() {
    if (!gIsThisDiagnoseMTThread.Get()) return;
    mLock = &GetDiagnoseMTLock();
    mLock->lock();
  }
  ~StDiagnoseLock() {
    if (mLock) mLock->unlock();
  }
  StDiagnoseLock(StDiagnoseLock const&) = delete;
  StDiagnoseLock& operator=(StDiagnoseLock const&) = delete;

  bool get_Holds() const { return mLock != nullptr; }

 private:
  Thread_Mutex_Win* mLock = nullptr;
};

}  // namespace tqr
