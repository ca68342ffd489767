// A 16-bit kernel mode with one global value and a copy per kernel thread. A
// thread whose kernel-thread mark is set reads and writes its own copy (0
// while it has none); every other thread reads and writes the global value,
// which changes atomically. The warnings, tunes and reports modes are such
// variables.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace tqr {

class GTLS_Var {
 public:
  explicit GTLS_Var(uint16_t global = 0);
  ~GTLS_Var();
  GTLS_Var(GTLS_Var const&) = delete;
  GTLS_Var& operator=(GTLS_Var const&) = delete;

  uint16_t Get() const;
  void Set(uint16_t value);
  operator uint16_t() const { return Get(); }
  GTLS_Var& operator=(uint16_t value) {
    Set(value);
    return *this;
  }

  uint16_t get_Global() const { return mGlobal.load(std::memory_order_acquire); }
  // The calling thread's copy takes the global value (made when missing).
  void CopyGlobalToThread();
  // The calling thread forgets its copy.
  void FreeThreadCopy();
  bool get_HasThreadCopy() const { return pthread_getspecific(mKey) != nullptr; }

 private:
  void SetThreadCopy(uint16_t value);

  std::atomic<uint16_t> mGlobal;
  pthread_key_t mKey{};
};

}  // namespace tqr
