// Byte layout of packet parameters, shared by the encoder and decoder
// (MemoryPacketSnd, MemoryPacketRcv); the frame around them is packet_frame.h.
//
//   bool            1 byte, 1 or 0 (read: not 0 is true)
//   u8 / i8         1 byte
//   u16 / i16       2 bytes big-endian (UTF-16 characters too)
//   u32 / i32       4 bytes big-endian (object ids too)
//   u64 / i64       8 bytes big-endian
//   float / double  the IEEE 754 bit pattern, 4 / 8 bytes big-endian
//   bytes           the bytes as they stand, no length
//   string form     u32 count n; when n > 0: u8 kind (0 UTF-16, 1 8-bit),
//                   then for kind 0 the 2n bytes of n UTF-16 code units,
//                   little-endian without a converter, in the converter's
//                   UTF-16 form with one; for kind 1 the n bytes of the text
//                   in the converter's 8-bit encoding
//   char-string     u32 count n; when n > 0: u8 kind 1, then n bytes
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tqr::wire {

inline constexpr uint8_t kKindUtf16 = 0;
inline constexpr uint8_t kKindBytes = 1;

template <typename T>
inline void StoreBigEndian(T value, uint8_t* out) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U u = static_cast<U>(value);
  for (size_t i = sizeof(T); i-- > 0;) {
    out[i] = static_cast<uint8_t>(u & 0xFF);
    u = static_cast<U>(u >> 8);
  }
}

template <typename T>
inline T LoadBigEndian(const uint8_t* in) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>((u << 8) | in[i]);
  return static_cast<T>(u);
}

}  // namespace tqr::wire
