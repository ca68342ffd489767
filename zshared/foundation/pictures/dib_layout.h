// Byte layout of BMP files and device-independent bitmaps (all little-endian).
//
// File header, 14 bytes:
//   0  "BM"   2  u32 file size   6  u16 0, u16 0   10  u32 offset of the pixel rows
// Information header (the DIB starts here):
//   0  u32 header size (12 core, 40 info, 52/56 with masks, 108 v4, 124 v5)
//   core: 4 u16 width, 6 u16 height, 8 u16 planes, 10 u16 bits per pixel;
//         palette entries of 3 bytes (blue, green, red)
//   info: 4 i32 width, 8 i32 height (negative: rows from the top), 12 u16 planes,
//         14 u16 bits per pixel, 16 u32 compression, 20 u32 image size,
//         24 i32, 28 i32 resolution, 32 u32 colours used, 36 u32 important colours;
//         v4 and later hold red, green, blue, alpha masks at 40..55;
//         with bit fields in a 40-byte header three u32 masks follow the header;
//         palette entries of 4 bytes (blue, green, red, 0)
// Pixel rows: each padded to a multiple of 4 bytes, from the bottom unless the
// height is negative.
#pragma once

#include <cstdint>

namespace tqr::pictkit::dib {

inline constexpr uint32_t kFileHeaderSize = 14;
inline constexpr uint32_t kCoreHeaderSize = 12;
inline constexpr uint32_t kInfoHeaderSize = 40;
inline constexpr uint32_t kV4HeaderSize = 108;

inline constexpr uint32_t kCompressionRgb = 0;
inline constexpr uint32_t kCompressionBitFields = 3;
inline constexpr uint32_t kCompressionAlphaBitFields = 6;

inline constexpr uint32_t StrideOf(uint32_t width, uint32_t bitsPerPixel) {
  return uint32_t((uint64_t(width) * bitsPerPixel + 31) / 32 * 4);
}

}  // namespace tqr::pictkit::dib
