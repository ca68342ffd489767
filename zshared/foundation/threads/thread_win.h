// Thread wrappers that run an I_Task: Thread_Win on its own operating-system
// thread (optionally created suspended: it then waits at a start gate until
// Resume), and Thread_Null, which runs the task on the calling thread. The
// task's get_Error becomes the thread's exit code; an exception out of the
// task gives -1. Destroying a Thread_Win whose thread still runs waits for it
// to end; one that never started is released without running its task.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/threads/task.h"

namespace tqr {

inline constexpr unsigned kCreateSuspended = 4;
inline constexpr uint32_t kStillActive = 259;

struct ThreadState;

// A plain thread started by Thread_Win::Spawn; released with CloseHandles,
// which lets a still running thread go on.
struct ThreadHandleRec;
using ThreadHandle = ThreadHandleRec*;
using ThreadEntry = uint32_t (*)(void*);

// The POSIX implementation of the operating-system thread.
class Thread_Win {
 public:
  explicit Thread_Win(smart_ptr<I_Task> task = nullptr, unsigned flags = kCreateSuspended, int priority = 0,
                      unsigned stackSize = 0);
  ~Thread_Win();
  Thread_Win(const Thread_Win&) = delete;
  Thread_Win& operator=(const Thread_Win&) = delete;

  void Resume();
  // Only a thread that has not been resumed yet can be held back; a running
  // thread cannot be suspended here and raises xExternalError.
  void Suspend();
  // Waits without limit; returns the exit code.
  uint32_t Wait();
  bool get_Alive() const;
  uint32_t get_ExitCode() const;
  uint64_t get_ID() const;
  smart_ptr<I_Task> get_Task() const { return mTask; }

  // Starts up to count plain threads running entry(arguments[i]). A null
  // argument, flag, priority or stack-size list means null arguments, created
  // suspended, normal priority and the default stack size for every thread.
  // A null handle list starts nothing. Returns the number started, stopping
  // at the first failure.
  static unsigned Spawn(unsigned count, ThreadEntry entry, void* const* arguments, ThreadHandle* handles,
                        const unsigned* flags, const int* priorities, const unsigned* stackSizes);
  // Waits until the first min(count, 64) threads have ended or the time is up;
  // true when all ended.
  static bool Wait(Thread_Win** list, unsigned count, uint32_t milliseconds);
  static bool Wait(ThreadHandle* handles, unsigned count, uint32_t milliseconds);
  static void Resume(ThreadHandle* handles, unsigned count);
  static void CloseHandles(ThreadHandle* handles, unsigned count);
  static void Resume(Thread_Win** list, unsigned count);
  static void Destroy(Thread_Win** list, unsigned count);

 private:
  smart_ptr<I_Task> mTask;
  std::shared_ptr<ThreadState> mState;
};

class Thread_Null {
 public:
  explicit Thread_Null(smart_ptr<I_Task> task = nullptr, unsigned flags = 1, int priority = 0,
                       unsigned stackSize = 0);

  void Resume();
  void Suspend() {}
  uint32_t Wait() { return mExitCode; }
  bool get_Alive() const { return mDone != 1; }
  uint32_t get_ExitCode() const { return mExitCode; }
  uint64_t get_ID() const { return mDone == 1 ? 0 : 1; }
  smart_ptr<I_Task> get_Task() const { return mTask; }

  static unsigned Spawn(unsigned, ThreadEntry, void* const*, ThreadHandle*, const unsigned*, const int*,
                        const unsigned*) {
    return 0;
  }
  static bool Wait(Thread_Null**, unsigned, uint32_t) { return true; }
  static void Resume(Thread_Null** list, unsigned count);
  static void Destroy(Thread_Null** list, unsigned count);

 protected:
  // Runs the task and returns its error code, changing nothing else.
  uint32_t ThreadMain();

 private:
  smart_ptr<I_Task> mTask;
  int32_t mDone = 0;
  uint32_t mExitCode = kStillActive;
};

}  // namespace tqr
