// PICT pictures the kit does not write itself: an indexed packed-bits
// rectangle, a version 1 picture, and unsupported drawing opcodes.
#include <gtest/gtest.h>

#include "zshared/foundation/pictures/picture_kit.h"

namespace tqr::pictkit {
namespace {

class PictBuilder {
 public:
  std::vector<uint8_t> bytes;
  void u8(uint8_t v) { bytes.push_back(v); }
  void be16(uint16_t v) {
    u8(uint8_t(v >> 8));
    u8(uint8_t(v));
  }
  void be32(uint32_t v) {
    be16(uint16_t(v >> 16));
    be16(uint16_t(v));
  }
  void rect(int16_t t, int16_t l, int16_t b, int16_t r) {
    be16(t);
    be16(l);
    be16(b);
    be16(r);
  }
};

// A version 2 picture 4 x 2 holding one 8-bit indexed rectangle with a two-colour table.
std::vector<uint8_t> IndexedPict(bool truncateRow) {
  PictBuilder p;
  p.be16(0);
  p.rect(0, 0, 2, 4);
  p.be32(0x001102FF);
  p.be16(0x0C00);
  for (int i = 0; i < 24; ++i) p.u8(0);
  p.be16(0x00A0);  // short comment
  p.be16(42);
  p.be16(0x0098);
  p.be16(0x8000 | 8);  // pixel map, 8 row bytes
  p.rect(0, 0, 2, 4);
  p.be16(0);
  p.be16(0);
  p.be32(0);
  p.be32(72 << 16);
  p.be32(72 << 16);
  p.be16(0);
  p.be16(8);
  p.be16(1);
  p.be16(8);
  p.be32(0);
  p.be32(0);
  p.be32(0);
  p.be32(0);
  p.be16(0);
  p.be16(1);  // colour table of two entries
  p.be16(0);
  p.be16(0xFFFF);
  p.be16(0);
  p.be16(0);  // 0: red
  p.be16(1);
  p.be16(0);
  p.be16(0);
  p.be16(0xFFFF);  // 1: blue
  p.rect(0, 0, 2, 4);
  p.rect(0, 0, 2, 4);
  p.be16(0);
  // Row 0: literal 0 1 0 1 and padding; row 1: a run of eight 1s.
  p.u8(9);
  p.u8(7);
  for (uint8_t v : {0, 1, 0, 1, 0, 0, 0, 0}) p.u8(v);
  if (truncateRow) {
    p.u8(2);
    p.u8(0xF9);
    return p.bytes;
  }
  p.u8(2);
  p.u8(0xF9);
  p.u8(1);
  if (p.bytes.size() % 2) p.u8(0);
  p.be16(0x00FF);
  return p.bytes;
}

TEST(PictReader, IndexedPackedBitsRectangle) {
  Bitmap b = DecodePict(IndexedPict(false));
  ASSERT_EQ(b.width, 4u);
  ASSERT_EQ(b.height, 2u);
  const uint8_t red[] = {0, 0, 255, 255}, blue[] = {255, 0, 0, 255};
  EXPECT_TRUE(std::equal(red, red + 4, b.row(0)));
  EXPECT_TRUE(std::equal(blue, blue + 4, b.row(0) + 4));
  EXPECT_TRUE(std::equal(blue, blue + 4, b.row(1) + 12));
  EXPECT_THROW(DecodePict(IndexedPict(true)), KitError);
}

TEST(PictReader, Version1Bitmap) {
  PictBuilder p;
  p.be16(0);
  p.rect(0, 0, 1, 8);
  p.u8(0x11);
  p.u8(0x01);
  p.u8(0x90);  // bits rectangle, 1-bit bitmap
  p.be16(2);   // row bytes (unpacked below 8)
  p.rect(0, 0, 1, 8);
  p.rect(0, 0, 1, 8);  // source
  p.rect(0, 0, 1, 8);  // destination
  p.be16(0);
  p.u8(0x81);
  p.u8(0);
  p.u8(0xFF);
  Bitmap b = DecodePict(p.bytes);
  ASSERT_EQ(b.width, 8u);
  EXPECT_EQ(b.row(0)[0], 0);    // bit set: black
  EXPECT_EQ(b.row(0)[4], 255);  // clear: white
  EXPECT_EQ(b.row(0)[28], 0);
}

TEST(PictReader, DrawingOpcodesAreNotSupported) {
  PictBuilder p;
  p.be16(0);
  p.rect(0, 0, 4, 4);
  p.be32(0x001102FF);
  p.be16(0x0031);  // paint rectangle
  p.rect(0, 0, 4, 4);
  p.be16(0x00FF);
  try {
    DecodePict(p.bytes);
    FAIL();
  } catch (const KitError& e) {
    EXPECT_EQ(e.code(), FormatNotSupported);
  }
}

}  // namespace
}  // namespace tqr::pictkit
