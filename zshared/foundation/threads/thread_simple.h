// A thread for a plain function and argument, started at once. The thread
// runs inside a ZarquineThreadInit/ZarquineThreadShutDown pair; an exception
// out of the function is dropped. Destroying the wrapper (or Create on it)
// lets a running thread go on by itself: the thread keeps its own copy of the
// function and argument.
#pragma once

#include <cstdint>
#include <thread>
#include <utility>

namespace tqr {

class Thread_Simple {
 public:
  using Function = uint32_t (*)(void*);

  Thread_Simple(Function function, void* argument);
  Thread_Simple(Thread_Simple&& other) noexcept
      : mThread(std::move(other.mThread)), mId(std::exchange(other.mId, 0)) {}
  Thread_Simple& operator=(Thread_Simple&&) = delete;
  ~Thread_Simple();

  // Waits without limit when a thread exists.
  void join();
  // The thread handle as a number; 0 when there is no thread.
  uint64_t get_id() const;

 protected:
  // Lets a previous thread go and starts a new one.
  void Create(Function function, void* argument);

 private:
  std::thread mThread;
  uint64_t mId = 0;
};

}  // namespace tqr
