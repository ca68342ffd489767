// Byte layout of the Macintosh PICT pictures the kit writes (all big-endian;
// W = width, H = height; a rectangle is top, left, bottom, right as 16-bit words):
//
//   0   00 00                   picture size (left 0)
//   2   0 0 H W                 picture frame
//   10  00 11 02 FF             version opcode, version 2
//   14  0C 00 FF FE 00000000    header opcode, extended version -2, reserved
//   22  00 48 00 00 00 48       resolution words
//   28  0 0 H W                 source rectangle
//   36  00 00                   reserved
//   38  00 1E                   highlight opcode
//   40  00 01 00 0A 0 0 H W     clip region of 10 bytes
//   52  00 9A                   direct-bits rectangle
//   54  00 00 00 FF             base address
//   58  W*4 | 0x8000            row bytes
//   60  0 0 H W                 bounds
//   68  00 00 00 04             pixel-map version 0, pack type 4
//   72  00000000                pack size
//   76  00000048 00000048       resolutions as the integer 72
//   84  00 10 00 20 00 03 00 08 pixel type 16, 32 bits, 3 components of 8 bits
//   92  00000000 x3             plane bytes, colour table, reserved
//   104 0 0 H W  0 0 H W        source and destination rectangles
//   120 00 40                   transfer mode
//   122 H packed rows, top first: a byte count (2 bytes when W*4 > 250, else 1),
//       then the red, green and blue bytes of the row, each packed on its own
//   end (00 when the length so far is odd) 00 FF
//
// Packing: a run of n equal bytes (2..127) is 257-n and the byte; a literal
// group of n bytes (1..127) is n-1 and the bytes.
// Readers also meet a 512-byte preamble before offset 0.
#pragma once

#include <cstdint>

namespace tqr::pictkit::pict {

inline constexpr uint32_t kPreambleSize = 512;
inline constexpr uint32_t kHeaderSize = 122;
inline constexpr uint32_t kMaxGroup = 127;
inline constexpr uint32_t kOneByteCountLimit = 250;
// Row bytes carry a flag in bit 15, so W*4 must stay below it; rectangles are signed words.
inline constexpr uint32_t kMaxWidth = 0x7FFF / 4;
inline constexpr uint32_t kMaxHeight = 0x7FFF;

enum Opcode : uint16_t {
  Nop = 0x0000,
  Clip = 0x0001,
  Version = 0x0011,
  DefHilite = 0x001E,
  BitsRect = 0x0090,
  BitsRgn = 0x0091,
  PackBitsRect = 0x0098,
  PackBitsRgn = 0x0099,
  DirectBitsRect = 0x009A,
  DirectBitsRgn = 0x009B,
  ShortComment = 0x00A0,
  LongComment = 0x00A1,
  EndOfPicture = 0x00FF,
  HeaderOp = 0x0C00,
};

}  // namespace tqr::pictkit::pict
