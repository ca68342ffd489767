#include "zshared/quon/runtime/init_handlers.h"

#include <algorithm>

#include "zshared/quon/runtime/error_logging.h"

namespace quon::internal {

void add_init_handler(InitLevel level, init_handler handler) {
  init_handlers_unsafe().emplace_back(level, handler);
}

init_handler_list& init_handlers_unsafe() {
  // Made on first use, so a static initialiser of any library may register
  // whatever the order in which the libraries are initialised.
  static init_handler_list handlers;
  return handlers;
}

void invoke_init_handlers_unsafe(InitLevel level) {
  init_handler_list& pending = init_handlers_unsafe();
  init_handler_list taken;
  if (level == InitLevel::All) {
    taken.swap(pending);
  } else {
    auto kept = std::stable_partition(pending.begin(), pending.end(),
                                      [level](auto const& entry) { return entry.first != level; });
    taken.assign(kept, pending.end());
    pending.erase(kept, pending.end());
  }
  if (taken.empty()) return;
  std::stable_sort(taken.begin(), taken.end(),
                   [](auto const& a, auto const& b) { return a.first < b.first; });

  error_logging_scope logging;
  for (auto const& [handler_level, handler] : taken) {
    try {
      handler();
    } catch (...) {
      // A failing handler is reported in the log and never stops the run.
      logging.log_current_exception();
    }
  }
}

}  // namespace quon::internal
