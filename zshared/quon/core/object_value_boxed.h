// Base of the objects that wrap a native value; the boxed types add their own
// operations after the header's.
#pragma once

#include <optional>

#include "zshared/quon/core/object_value.h"

namespace quon::internal {

class object_value_boxed_base : public object_value {
 public:
  object_value_boxed_base() noexcept = default;
  ObjectType type() const noexcept override { return ObjectType::BOXED; }
  void on_release_last_strong() override { destroy_and_release(); }
  // The native value's truth, when it has one.
  virtual std::optional<bool> to_boolean() const { return std::nullopt; }
  // Whether the native value is empty, when it is a container.
  virtual std::optional<bool> is_empty() const { return std::nullopt; }
};

}  // namespace quon::internal
