// Whether another thread could take a mutex now: how the lock tests see
// that a holder still shuts others out, without leaving it taken.
#pragma once

#include <thread>

namespace tqr::test {

template <class Mutex>
bool FreeForAnotherThread(Mutex& mutex) {
  bool taken = false;
  std::thread other([&] {
    taken = mutex.try_lock();
    if (taken) mutex.unlock();
  });
  other.join();
  return taken;
}

}  // namespace tqr::test
