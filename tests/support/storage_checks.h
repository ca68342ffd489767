// What the storage tests share: a word as it is stored in either byte order,
// the case name of a byte-order parameter, and the engine error an action
// raises.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/error_of.h"

namespace tqr::test {

// A word as it is stored in that order.
inline std::vector<uint8_t> Word(uint32_t value, bool swapped) {
  std::vector<uint8_t> bytes(4);
  for (int i = 0; i < 4; ++i) bytes[swapped ? 3 - i : i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

inline std::string OrderName(::testing::TestParamInfo<bool> const& row) {
  return row.param ? "Swapped" : "Native";
}

}  // namespace tqr::test
