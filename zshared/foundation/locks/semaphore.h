// Counting semaphore with an unbounded wait.
#pragma once

#include <cstdint>
#include <semaphore>

namespace tqr {

class Semaphore {
 public:
  explicit Semaphore(int32_t initial = 0) : mSem(initial < 0 ? 0 : initial) {}
  Semaphore(Semaphore const&) = delete;
  Semaphore& operator=(Semaphore const&) = delete;

  void Wait() { mSem.acquire(); }
  void Post() { mSem.release(); }

 private:
  std::counting_semaphore<0x7FFFFFFF> mSem;
};

}  // namespace tqr
