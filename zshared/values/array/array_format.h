// Byte layouts of an Array value.
//
// Stored form (the raw value's data bytes; little-endian):
//   offset 0, 4 bytes: items type code (0: not defined yet)
//   offset 4, 4 bytes: dimension, the number of item positions
//   A NULL array ends here (exactly 8 bytes).
//   offset 8, 1 byte:  map flag, 1 when a NULL map follows
//   then, with flag 1: the NULL map in the binary form of a bit array
//                      (bits_binary_form.h), one bit per position, set = NULL
//   then for each position in order that is not NULL: the item's binary
//                      representation (numbers: their payload; texts, bytes
//                      and variants: uint32 byte count, then the bytes)
//
// Packet form (one parameter of the packet):
//   bool raw flag: 1 = the raw value's own packet form follows (raw_format.h)
//   0 = item by item: uint32 items type, uint32 dimension, then per position:
//       uint32 item length (characters), bool NULL flag, and for an item that
//       is not NULL its own packet form.
#pragma once

#include <cstdint>

namespace tqr::arrayformat {

inline constexpr uint32_t kItemsTypeOffset = 0;
inline constexpr uint32_t kDimensionOffset = 4;
inline constexpr uint32_t kNullArrayBytes = 8;
inline constexpr uint32_t kMapFlagOffset = 8;
inline constexpr uint32_t kHeaderBytes = 9;
inline constexpr uint8_t kNoNullMap = 0;
inline constexpr uint8_t kNullMap = 1;

inline constexpr bool kPacketRaw = true;
inline constexpr bool kPacketItemByItem = false;
// Least bytes one position takes in an item-by-item packet: length and flag.
inline constexpr uint32_t kPacketPositionBytes = 5;

}  // namespace tqr::arrayformat
