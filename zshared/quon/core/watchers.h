// Change messages to an object's watchers. A changing operation takes a
// snapshot of the watchers while it holds the object's lock, changes the
// object, releases the lock and then delivers the message from the snapshot,
// so that no watcher runs under the lock and the payload is built only when
// someone listens.
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/small_vector.h"

namespace quon::internal {

class watcher_snapshot {
 public:
  watcher_snapshot() noexcept = default;
  // Taken while the caller holds the object's data lock. An object whose
  // notifications are blocked gives an empty snapshot.
  explicit watcher_snapshot(object_value const& object) { take(object); }
  void take(object_value const& object);

  bool has_watchers() const noexcept { return !m_watchers.empty(); }
  // Delivers to every watcher of the snapshot; called without the lock.
  void notify(MessageId id, Any const& payload) const;
  void notify(Any const& message, Any const& payload) const;

 private:
  small_vector<Any, 6> m_watchers;
};

// Calls each watcher with as many of the message and the value as it takes:
// none, the message, or both. A watcher that is no callable object is asked
// through its "call" method.
void deliver_to_watchers(small_vector<Any, 6> const& watchers, Any const& message, Any const& value);

inline Any message_value(MessageId id) noexcept {
  return Any(static_cast<int>(id));
}

}  // namespace quon::internal
