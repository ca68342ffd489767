// The process-wide named locks. Each but the engine lock is created on first
// request; all live until the process ends, and every getter returns the
// same object on every call and from every thread.
#pragma once

#include "zshared/foundation/locks/engine_mutex.h"
#include "zshared/foundation/locks/thread_mutex.h"

namespace tqr {

// The engine lock is an object of static storage made before any code runs
// and never destroyed (threads may still hold it at exit): the guards, which
// take it a dozen times a statement, reach it with one load and no check
// that it was made.
extern constinit EngineMutex gEngineMutex;
inline EngineMutex& GetGlobalEngineLock() {
  return gEngineMutex;
}
Thread_Mutex_Win& GetLocalizableLock();
Thread_Mutex_Win& GetReindexMTLock();
Thread_Mutex_Win& GetDiagnoseMTLock();
Thread_Mutex_Win& GetLogFolderCreationLock();
Thread_Mutex_Win& GetLogTimeStampLock();
Thread_Mutex_Win& GetWarningLogLock();
Thread_Mutex_Win& GetTunesLogLock();
Thread_Mutex_Win& GetReportsLogLock();
Thread_Mutex_Win& GetTaskManagerLock();
Thread_Mutex_Win& GetNotificationCenterLock();

}  // namespace tqr
