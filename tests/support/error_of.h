// The code of the engine error an action raises: what most refusal tests
// compare, in one place.
#pragma once

#include <cstdint>

#include "zshared/foundation/errors/exception.h"

namespace tqr::test {

// 0 when the action raises nothing.
template <class F>
uint32_t ErrorOf(F&& action) {
  try {
    action();
  } catch (xException const& error) {
    return error.get_ErrorCode();
  }
  return 0;
}

}  // namespace tqr::test
