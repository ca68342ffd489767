// A watcher that records the messages it receives, for tests of change
// notifications.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/support/test_callable.h"

namespace quon::testing {

struct recorded {
  int id;
  Any payload;
};

class recorder {
 public:
  // Watches the object from now on.
  explicit recorder(Any const& object) : m_state(std::make_shared<state>()) {
    auto shared = m_state;
    object.get()->watch(I_Callable<None>(make_callable(2, [shared](std::span<Any const> args) {
      std::lock_guard<std::mutex> guard(shared->lock);
      shared->log.push_back({static_cast<int>(Integer(args[0]).value()), args[1]});
      return Any();
    })));
  }
  // Read while no other thread changes the watched object.
  std::vector<recorded> const& log() const { return m_state->log; }
  std::size_t size() const { return m_state->log.size(); }
  recorded const& last() const { return m_state->log.back(); }

 private:
  struct state {
    std::mutex lock;
    std::vector<recorded> log;
  };
  std::shared_ptr<state> m_state;
};

}  // namespace quon::testing
