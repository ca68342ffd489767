#include "zshared/foundation/threads/thread_simple.h"

#include "zshared/foundation/threads/thread_init.h"

namespace tqr {

Thread_Simple::Thread_Simple(Function function, void* argument) {
  Create(function, argument);
}

Thread_Simple::~Thread_Simple() {
  if (mThread.joinable()) mThread.detach();
}

void Thread_Simple::Create(Function function, void* argument) {
  if (mThread.joinable()) mThread.detach();
  mThread = std::thread([function, argument] {
    ZarquineThreadInit();
    try {
      if (function) function(argument);
    } catch (...) {
      // Dropped by contract: the thread has no one to report to,
      // and an exception leaving a thread would end the process.
    }
    ZarquineThreadShutDown();
  });
  mId = static_cast<uint64_t>(mThread.native_handle());
}

void Thread_Simple::join() {
  if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id()) mThread.join();
}

uint64_t Thread_Simple::get_id() const {
  return mId;
}

}  // namespace tqr
