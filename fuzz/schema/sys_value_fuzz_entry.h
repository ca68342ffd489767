// Fuzz entry of the system tables' value reader, shared by the libFuzzer
// target and the test that runs it over hostile seeds. Byte 0 picks the
// column kind (low three bits, modulo the five kinds), big-endian numbers
// (bit 3) and big-endian text (bit 4); byte 1 is a VarChar's maximal length;
// the remaining bytes are the stored value, or none at all when bit 6 is set. A value that reads back must
// write the same bytes again. Returns 0 when the bytes ended in a value that round-trips or in the kernel's
// own error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zkernel/catalog/schema/sys_value_layout.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::fuzz {

inline int FuzzSysValue(uint8_t const* data, size_t size) {
  if (size < 2) return 0;
  uint8_t const mode = data[0];
  SysColumn column{u"fuzzed", static_cast<ESysColumnKind>((mode & 7) % 5), data[1], 0, 0, nullptr};
  SysByteOrder const order{(mode & 0x08) != 0, (mode & 0x10) != 0};
  std::optional<std::span<uint8_t const>> stored;
  if (!(mode & 0x40)) stored = std::span<uint8_t const>(data + 2, size - 2);
  SysValue value;
  try {
    value = DecodeSysValue(column, stored, order);
  } catch (xException const&) {
    return 0;
  }
  std::optional<std::vector<uint8_t>> again;
  try {
    again = EncodeSysValue(column, value, order);
  } catch (xException const&) {
    return 1;
  }
  if (!stored) return again ? 1 : 0;
  if (!again) return stored->empty() ? 0 : 1;
  return std::vector<uint8_t>(stored->begin(), stored->end()) == *again ? 0 : 1;
}

}  // namespace tqr::fuzz
