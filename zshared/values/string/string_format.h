// Byte layouts of a string value:
//   index key:  uint8 n, then the first n bytes of the buffer (UTF-16 units in
//               machine order, or 8-bit text); n is at most 255 (127 for 8-bit)
//   8-bit key:  an index whose keys are in the storage encoding: uint8 n, then
//               the text in that encoding, whole when it takes at most 255
//               bytes, else its first 127 bytes (the cut may divide a
//               character; the bytes of a divided one are not compared)
//   disk form:  uint32 byte length in machine order (at most
//               kMaxDiskTextBytes), then the text bytes
//   packet:     uint32 n (big-endian); when n > 0: one kind byte (1 = 8-bit
//               text, 0 = UTF-16 units), then the n text bytes. NULL travels
//               as n = 0. The whole is one parameter.
#pragma once

#include <cstdint>

namespace tqr::stringformat {

inline constexpr uint32_t kMaxKeyBytesUtf16 = 255;
inline constexpr uint32_t kMaxKeyBytesSingleByte = 127;
// UTF-16 units an index key always holds whole: a longer text may share its
// key with another that begins alike.
inline constexpr uint32_t kWholeKeyUnits = kMaxKeyBytesUtf16 / 2;
// UTF-16 units enough for the text of any 8-bit key.
inline constexpr uint32_t kMaxKeyUnitsEncoded = 2 * kMaxKeyBytesUtf16;
// Leading UTF-16 units that settle an 8-bit key: each makes at least one
// byte, so more than 255 of them always give a key cut to 127 bytes.
inline constexpr uint32_t kUnitsSettlingEncodedKey = kMaxKeyBytesUtf16 + 1;
inline constexpr uint32_t kDiskLengthBytes = 4;
// The largest byte count a disk form may state: lengths are signed 32-bit,
// with room for the terminating unit.
inline constexpr uint32_t kMaxDiskTextBytes = 0x7FFFFFFFu - 2;
inline constexpr uint8_t kKindUtf16 = 0;
inline constexpr uint8_t kKindSingleByte = 1;
// Conversion buffers up to this size live on the stack.
inline constexpr uint32_t kStackBufferBytes = 256;

}  // namespace tqr::stringformat
