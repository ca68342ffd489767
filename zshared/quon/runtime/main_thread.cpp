#include "zshared/quon/runtime/main_thread.h"

#include <thread>

namespace quon {

namespace {
// Initialised while the library loads, on the loading thread.
std::thread::id const g_main_thread = std::this_thread::get_id();
}  // namespace

bool is_main_thread() noexcept {
  return std::this_thread::get_id() == g_main_thread;
}

}  // namespace quon
