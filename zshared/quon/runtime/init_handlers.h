// Start-up handlers: work that a library registers from its static
// initialisers and that must wait until the object system is up (building its
// script-visible classes, adding members to modules). The handlers are run
// later, lowest level first, by quon_init and by the kernel while it starts
// and after it loads each extension. One list per process; nothing here takes
// a lock: registration happens while libraries load, one at a time, and the
// callers of the run serialise.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace quon::internal {

enum class InitLevel : int32_t {
  // Only as the level of a run: every pending handler.
  All = 0,
  Classes = 2,
  Setup = 3,
  Properties = 4,
  Functions = 5,
};

using init_handler = void (*)();
using init_handler_list = std::vector<std::pair<InitLevel, init_handler>>;

// Appends the handler; it runs at the next run that takes its level, never
// now.
void add_init_handler(InitLevel level, init_handler handler);
// The pending handlers in order of registration, to read or append to.
init_handler_list& init_handlers_unsafe();
// Runs the pending handlers of the level (every pending one for All), lowest
// level first, and removes them. A handler that fails is logged as an error
// and the run goes on; each runs once. While they run, every new error is
// logged too. Handlers registered meanwhile wait for the next run.
void invoke_init_handlers_unsafe(InitLevel level);

}  // namespace quon::internal
