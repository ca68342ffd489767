// The process's main thread, as the object system sees it: the thread that
// loaded the foundation library. Waits on it poll and run the yield hook,
// so that a host's event loop keeps turning.
#pragma once

namespace quon {

bool is_main_thread() noexcept;

}  // namespace quon
