// Base of the objects that wrap a native value; the boxed types add their own
// operations after the header's.
#pragma once

#include "zshared/quon/core/object_value.h"

namespace quon::internal {

class object_value_boxed_base : public object_value {
 public:
  object_value_boxed_base() noexcept = default;
  ObjectType type() const noexcept override { return ObjectType::BOXED; }
  void on_release_last_strong() override { destroy_and_release(); }
};

}  // namespace quon::internal
