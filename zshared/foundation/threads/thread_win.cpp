#include "zshared/foundation/threads/thread_win.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

// What a running thread and its owners share. The thread holds its own
// reference, so the owner may go first.
struct ThreadState {
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;   // the start gate is open
  bool cancelled = false;  // the owner went before the gate opened: never run
  bool done = false;
  uint32_t exitCode = kStillActive;
  uint64_t id = 0;
  std::thread thread;
  std::function<uint32_t()> body;
};

struct ThreadHandleRec {
  std::shared_ptr<ThreadState> state;
};

namespace {

constexpr unsigned kMaxWait = 64;

[[noreturn]] void ThrowSystemError(int code) {
  throw xExternalError(static_cast<uint32_t>(code));
}

void RunState(const std::shared_ptr<ThreadState>& state) {
  {
    std::unique_lock lock(state->lock);
    state->changed.wait(lock, [&] { return state->released || state->cancelled; });
    if (state->cancelled) {
      state->done = true;
      state->id = 0;
      return;
    }
  }
  uint32_t code;
  try {
    code = state->body();
  } catch (...) {
    // The failure is reported as the exit code -1.
    code = 0xFFFFFFFFu;
  }
  {
    std::lock_guard guard(state->lock);
    state->exitCode = code;
    state->done = true;
    state->id = 0;
    state->body = nullptr;  // drops what the body holds (the task) on its own thread
  }
  state->changed.notify_all();
}

std::shared_ptr<ThreadState> StartState(std::function<uint32_t()> body, unsigned flags) {
  auto state = std::make_shared<ThreadState>();
  state->body = std::move(body);
  state->released = (flags & kCreateSuspended) == 0;
  try {
    std::lock_guard guard(state->lock);
    state->thread = std::thread(RunState, state);
    state->id = static_cast<uint64_t>(state->thread.native_handle());
  } catch (const std::system_error& error) {
    ThrowSystemError(error.code().value());
  }
  return state;
}

void Open(ThreadState& state) {
  {
    std::lock_guard guard(state.lock);
    state.released = true;
  }
  state.changed.notify_all();
}

// Waits for the thread to end; one that never passed its gate is let go unrun.
void Finish(ThreadState& state) {
  {
    std::lock_guard guard(state.lock);
    if (!state.released) state.cancelled = true;
  }
  state.changed.notify_all();
  if (state.thread.joinable()) {
    if (state.thread.get_id() == std::this_thread::get_id())
      state.thread.detach();
    else
      state.thread.join();
  }
}

bool WaitAll(ThreadState* const* states, unsigned count, uint32_t milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (unsigned i = 0; i < count && i < kMaxWait; ++i) {
    ThreadState* state = states[i];
    if (state == nullptr) continue;
    std::unique_lock lock(state->lock);
    if (!state->changed.wait_until(lock, deadline, [&] { return state->done; })) return false;
  }
  return true;
}

}  // namespace

Thread_Win::Thread_Win(smart_ptr<I_Task> task, unsigned flags, int /*priority*/, unsigned /*stackSize*/)
    : mTask(std::move(task)) {
  smart_ptr<I_Task> running = mTask;
  mState = StartState(
      [running]() -> uint32_t {
        if (!running) return 0;
        running->Run();
        return static_cast<uint32_t>(running->get_Error());
      },
      flags);
}

Thread_Win::~Thread_Win() {
  if (mState) Finish(*mState);
}

void Thread_Win::Resume() {
  Open(*mState);
}

void Thread_Win::Suspend() {
  std::lock_guard guard(mState->lock);
  if (mState->released && !mState->done) ThrowSystemError(ENOTSUP);
}

uint32_t Thread_Win::Wait() {
  std::unique_lock lock(mState->lock);
  mState->changed.wait(lock, [&] { return mState->done; });
  return mState->exitCode;
}

bool Thread_Win::get_Alive() const {
  return get_ExitCode() == kStillActive;
}

uint32_t Thread_Win::get_ExitCode() const {
  std::lock_guard guard(mState->lock);
  return mState->exitCode;
}

uint64_t Thread_Win::get_ID() const {
  std::lock_guard guard(mState->lock);
  return mState->id;
}

unsigned Thread_Win::Spawn(unsigned count, ThreadEntry entry, void* const* arguments, ThreadHandle* handles,
                           const unsigned* flags, const int* /*priorities*/, const unsigned* /*stackSizes*/) {
  if (handles == nullptr || entry == nullptr) return 0;
  unsigned started = 0;
  for (; started < count; ++started) {
    void* argument = arguments ? arguments[started] : nullptr;
    unsigned threadFlags = flags ? flags[started] : kCreateSuspended;
    try {
      handles[started] =
          new ThreadHandleRec{StartState([entry, argument] { return entry(argument); }, threadFlags)};
    } catch (...) {
      break;  // the count started tells the caller where the first failure was
    }
  }
  return started;
}

bool Thread_Win::Wait(Thread_Win** list, unsigned count, uint32_t milliseconds) {
  if (list == nullptr) return true;
  ThreadState* states[kMaxWait] = {};
  for (unsigned i = 0; i < count && i < kMaxWait; ++i) states[i] = list[i] ? list[i]->mState.get() : nullptr;
  return WaitAll(states, count, milliseconds);
}

bool Thread_Win::Wait(ThreadHandle* handles, unsigned count, uint32_t milliseconds) {
  if (handles == nullptr) return true;
  ThreadState* states[kMaxWait] = {};
  for (unsigned i = 0; i < count && i < kMaxWait; ++i)
    states[i] = handles[i] ? handles[i]->state.get() : nullptr;
  return WaitAll(states, count, milliseconds);
}

void Thread_Win::Resume(ThreadHandle* handles, unsigned count) {
  if (handles == nullptr) return;
  for (unsigned i = 0; i < count; ++i)
    if (handles[i]) Open(*handles[i]->state);
}

void Thread_Win::CloseHandles(ThreadHandle* handles, unsigned count) {
  if (handles == nullptr) return;
  for (unsigned i = 0; i < count; ++i) {
    if (handles[i] == nullptr) continue;
    ThreadState& state = *handles[i]->state;
    {
      std::lock_guard guard(state.lock);
      if (!state.released) state.cancelled = true;
    }
    state.changed.notify_all();
    if (state.thread.joinable()) state.thread.detach();
    delete handles[i];
    handles[i] = nullptr;
  }
}

void Thread_Win::Resume(Thread_Win** list, unsigned count) {
  if (list == nullptr) return;
  for (unsigned i = 0; i < count; ++i)
    if (list[i]) list[i]->Resume();
}

void Thread_Win::Destroy(Thread_Win** list, unsigned count) {
  if (list == nullptr) return;
  for (unsigned i = 0; i < count; ++i) {
    delete list[i];
    list[i] = nullptr;
  }
}

Thread_Null::Thread_Null(smart_ptr<I_Task> task, unsigned flags, int, unsigned) : mTask(std::move(task)) {
  if ((flags & 1u) == 0) Resume();
}

void Thread_Null::Resume() {
  if (mDone == 1) return;
  mExitCode = ThreadMain();
  mDone = 1;
}

uint32_t Thread_Null::ThreadMain() {
  if (!mTask) return 0;
  mTask->Run();
  return static_cast<uint32_t>(mTask->get_Error());
}

void Thread_Null::Resume(Thread_Null** list, unsigned count) {
  if (list == nullptr) return;
  for (unsigned i = 0; i < count; ++i)
    if (list[i]) list[i]->Resume();
}

void Thread_Null::Destroy(Thread_Null** list, unsigned count) {
  if (list == nullptr) return;
  for (unsigned i = 0; i < count; ++i) {
    delete list[i];
    list[i] = nullptr;
  }
}

}  // namespace tqr
