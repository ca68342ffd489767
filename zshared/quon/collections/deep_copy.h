// Deep copies of nested containers. Each container marks itself while it is
// being copied on the calling thread, so that a container that holds itself
// gives an Error instead of recursing until the stack runs out; nesting
// beyond a fixed depth is refused the same way.
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/errors/error.h"

namespace quon::internal {

class deep_copy_guard {
 public:
  explicit deep_copy_guard(object_value const* container);
  ~deep_copy_guard();
  deep_copy_guard(deep_copy_guard const&) = delete;
  deep_copy_guard& operator=(deep_copy_guard const&) = delete;
  // Empty when the copy may go on, else the Error that ends it.
  Error refusal() const;

 private:
  bool m_entered = false;
  int m_verdict = 0;  // 0 go on, 1 cycle, 2 too deep
};

}  // namespace quon::internal
