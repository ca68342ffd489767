#include "zshared/foundation/locks/spinlock.h"

#include <chrono>
#include <thread>

namespace tqr {

void Spinlock::LockContended() {
  for (uint32_t attempt = 1; !try_lock(); ++attempt) {
    if (attempt < 4) continue;
    if (attempt < 32 || (attempt & 1)) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::nanoseconds(100));
    }
  }
}

}  // namespace tqr
