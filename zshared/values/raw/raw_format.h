// Byte layouts of a raw byte value:
//   index key:  length as a variable-length integer (1 to 5 bytes), then the bytes
//   disk form:  uint32 length, little-endian (at most kMaxDiskBytes), then
//               the bytes
//   packet:     bool no-buffer flag; when 0: uint32 length (big-endian), then
//               the bytes when the length is not 0. The whole is one parameter.
#pragma once

#include <cstdint>

namespace tqr::rawformat {

inline constexpr uint32_t kDiskLengthBytes = 4;
// The largest length a disk form may state: lengths are signed 32-bit.
inline constexpr uint32_t kMaxDiskBytes = 0x7FFFFFFFu;

// Bytes that a variable-length integer of the value takes.
inline uint32_t VarIntSize(uint32_t value) {
  if (value < (1u << 7)) return 1;
  if (value < (1u << 14)) return 2;
  if (value < (1u << 21)) return 3;
  if (value < (1u << 28)) return 4;
  return 5;
}

}  // namespace tqr::rawformat
