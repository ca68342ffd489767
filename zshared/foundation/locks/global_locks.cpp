#include "zshared/foundation/locks/global_locks.h"

#include <atomic>
#include <mutex>
#include <type_traits>

namespace tqr {
namespace {

Thread_Mutex_Win& CreationLock() {
  static Thread_Mutex_Win lock;
  return lock;
}

Thread_Mutex_Win& Lazy(std::atomic<Thread_Mutex_Win*>& slot) {
  Thread_Mutex_Win* p = slot.load(std::memory_order_acquire);
  if (p) return *p;
  std::lock_guard<Thread_Mutex_Win> guard(CreationLock());
  p = slot.load(std::memory_order_relaxed);
  if (!p) {
    p = new Thread_Mutex_Win;  // never destroyed: threads may still hold it at exit
    slot.store(p, std::memory_order_release);
  }
  return *p;
}

}  // namespace

#define TQR_NAMED_LOCK(getter)                           \
  Thread_Mutex_Win& getter() {                           \
    static std::atomic<Thread_Mutex_Win*> slot{nullptr}; \
    return Lazy(slot);                                   \
  }

// Threads may still hold it while the statics are destroyed at exit.
static_assert(std::is_trivially_destructible_v<EngineMutex>);
constinit EngineMutex gEngineMutex;

TQR_NAMED_LOCK(GetLocalizableLock)
TQR_NAMED_LOCK(GetReindexMTLock)
TQR_NAMED_LOCK(GetDiagnoseMTLock)
TQR_NAMED_LOCK(GetLogFolderCreationLock)
TQR_NAMED_LOCK(GetLogTimeStampLock)
TQR_NAMED_LOCK(GetWarningLogLock)
TQR_NAMED_LOCK(GetTunesLogLock)
TQR_NAMED_LOCK(GetReportsLogLock)
TQR_NAMED_LOCK(GetTaskManagerLock)
TQR_NAMED_LOCK(GetNotificationCenterLock)

#undef TQR_NAMED_LOCK

}  // namespace tqr
