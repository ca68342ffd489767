// The process-wide named locks. Each is created on first request and lives
// until the process ends; every getter returns the same object on every call
// and from every thread.
#pragma once

#include "zshared/foundation/locks/engine_mutex.h"
#include "zshared/foundation/locks/thread_mutex.h"

namespace tqr {

EngineMutex& GetGlobalEngineLock();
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
