// The binary form of a bit array (host byte order, least significant first):
//   offset 0, 4 bytes: Size, the storage length in bytes
//   offset 4, 4 bytes: MaxValue
//   offset 8, Size bytes: the storage, spare bits included
// A reader refuses a form shorter than its header says, a Size that is not a
// whole number of 32-bit words, and a MaxValue that the storage cannot hold.
#pragma once

#include <cstdint>

namespace tqr::bits_form {

inline constexpr uint32_t kHeaderSize = 8;
inline constexpr uint32_t kSizeOffset = 0;
inline constexpr uint32_t kMaxValueOffset = 4;

}  // namespace tqr::bits_form
