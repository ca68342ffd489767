// The PICT reader: version 1 and 2 pictures whose content is bitmaps (indexed
// 1 to 8 bits, or direct 32-bit pixels unpacked or packed per component),
// drawn into a canvas of the picture's frame. Vector drawing opcodes are not
// read; they fail with FormatNotSupported.
#include <algorithm>
#include <array>
#include <cstring>

#include "zshared/foundation/pictures/kit_bytes.h"
#include "zshared/foundation/pictures/pict_layout.h"

namespace tqr::pictkit {

namespace {

struct Rect {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  int32_t height() const { return int32_t(bottom) - top; }
  int32_t width() const { return int32_t(right) - left; }
};

Rect ReadRect(ByteReader& r) {
  Rect rc;
  rc.top = int16_t(r.be16());
  rc.left = int16_t(r.be16());
  rc.bottom = int16_t(r.be16());
  rc.right = int16_t(r.be16());
  return rc;
}

// Unpacks PackBits data until `out` is full; refuses runs that overflow it.
void UnpackBits(Bytes packed, uint8_t* out, size_t size) {
  ByteReader r(packed);
  size_t n = 0;
  while (n < size) {
    uint8_t c = r.u8();
    if (c < 128) {
      size_t len = size_t(c) + 1;
      if (len > size - n) throw KitError(BadFormat, "packed PICT row overflows");
      Bytes lit = r.take(len);
      std::memcpy(out + n, lit.data(), len);
      n += len;
    } else if (c > 128) {
      size_t len = 257 - size_t(c);
      if (len > size - n) throw KitError(BadFormat, "packed PICT row overflows");
      std::memset(out + n, r.u8(), len);
      n += len;
    }
  }
}

class PictReader {
 public:
  PictReader(Bytes data, size_t start) : mR(data, start) {}

  Bitmap read() {
    mR.be16();
    Rect frame = ReadRect(mR);
    if (frame.width() <= 0 || frame.height() <= 0) throw KitError(BadFormat, "empty PICT frame");
    mFrame = frame;
    mCanvas = Bitmap(uint32_t(frame.width()), uint32_t(frame.height()), false);
    std::fill(mCanvas.pixels.begin(), mCanvas.pixels.end(), uint8_t(0xFF));

    // Version 2 starts 00 11 02 FF; version 1 starts 11 01, sometimes after a 00 filler.
    uint8_t v = mR.u8();
    if (v == 0x00 && mR.u8() == 0x11) {
      uint8_t n = mR.u8();
      if (n == 0x02 && mR.u8() == 0xFF)
        mVersion = 2;
      else if (n == 0x01)
        mVersion = 1;
      else
        throw KitError(BadFormat, "bad PICT version");
    } else if (v == 0x11 && mR.u8() == 0x01) {
      mVersion = 1;
    } else {
      throw KitError(BadFormat, "missing PICT version opcode");
    }

    bool drawn = false;
    for (;;) {
      if (mVersion == 2 && mR.pos() % 2) mR.skip(1);
      uint16_t op = mVersion == 2 ? mR.be16() : mR.u8();
      if (op == pict::EndOfPicture) break;
      drawn |= handle(op);
    }
    if (!drawn) throw KitError(FormatNotSupported, "PICT holds no bitmap");
    return std::move(mCanvas);
  }

 private:
  // Returns true when the opcode drew pixels.
  bool handle(uint16_t op) {
    switch (op) {
      case pict::Nop:
      case pict::DefHilite:
        return false;
      case pict::Clip:
        skipRegion();
        return false;
      case pict::HeaderOp:
        mR.skip(24);
        return false;
      case pict::ShortComment:
        mR.skip(2);
        return false;
      case pict::LongComment:
        mR.skip(2);
        mR.skip(mR.be16());
        return false;
      case pict::BitsRect:
      case pict::BitsRgn:
      case pict::PackBitsRect:
      case pict::PackBitsRgn:
        bits(false, op == pict::BitsRgn || op == pict::PackBitsRgn);
        return true;
      case pict::DirectBitsRect:
      case pict::DirectBitsRgn:
        bits(true, op == pict::DirectBitsRgn);
        return true;
      default:
        break;
    }
    // Opcodes of fixed size that carry state we do not need.
    static constexpr std::array<std::pair<uint16_t, uint8_t>, 17> kFixed{{
        {0x02, 8},
        {0x03, 2},
        {0x04, 1},
        {0x05, 2},
        {0x06, 4},
        {0x07, 4},
        {0x08, 2},
        {0x09, 8},
        {0x0A, 8},
        {0x0B, 4},
        {0x0C, 4},
        {0x0D, 2},
        {0x0E, 4},
        {0x0F, 4},
        {0x10, 8},
        {0x1A, 6},
        {0x1B, 6},
    }};
    for (auto [code, size] : kFixed) {
      if (code == op) {
        mR.skip(size);
        return false;
      }
    }
    throw KitError(FormatNotSupported, "unsupported PICT opcode " + std::to_string(op));
  }

  void skipRegion() {
    uint16_t size = mR.be16();
    if (size < 10) throw KitError(BadFormat, "bad PICT region");
    mR.skip(size - 2u);
  }

  void bits(bool direct, bool withRegion) {
    if (direct) mR.be32();  // base address
    uint16_t rowBytesWord = mR.be16();
    const bool pixmap = (rowBytesWord & 0x8000) != 0;
    const uint32_t rowBytes = rowBytesWord & 0x3FFF;
    Rect bounds = ReadRect(mR);
    uint16_t packType = 0, pixelSize = 1, cmpCount = 1;
    if (pixmap) {
      mR.be16();
      packType = mR.be16();
      mR.skip(4 + 8 + 2);
      pixelSize = mR.be16();
      cmpCount = mR.be16();
      mR.skip(2 + 12);
    } else if (direct) {
      throw KitError(BadFormat, "direct PICT bits without a pixel map");
    }
    const int32_t w = bounds.width(), h = bounds.height();
    if (w <= 0 || h <= 0) throw KitError(BadFormat, "empty PICT bitmap");
    if (uint64_t(w) * uint64_t(h) > kMaxPixels) throw KitError(NoMemory, "PICT bitmap too large");

    std::vector<std::array<uint8_t, 3>> palette;
    if (!direct) {
      if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8)
        throw KitError(FormatNotSupported, "unsupported PICT pixel size");
      palette.assign(size_t(1) << pixelSize, {0, 0, 0});
      if (pixmap) {
        mR.skip(4 + 2);
        uint32_t count = uint32_t(mR.be16()) + 1;
        for (uint32_t i = 0; i < count; ++i) {
          uint16_t value = mR.be16();
          uint8_t r = uint8_t(mR.be16() >> 8), g = uint8_t(mR.be16() >> 8), b = uint8_t(mR.be16() >> 8);
          // Device tables number their entries in order; others name them.
          uint32_t idx = value < palette.size() ? value : i;
          if (idx < palette.size()) palette[idx] = {b, g, r};
        }
      } else {
        palette[0] = {0xFF, 0xFF, 0xFF};  // a 1-bit bitmap draws black on white
      }
    } else if (pixelSize != 32 || (cmpCount != 3 && cmpCount != 4)) {
      throw KitError(FormatNotSupported, "unsupported PICT direct pixel format");
    }
    if (!direct && uint64_t(rowBytes) * 8 < uint64_t(w) * pixelSize)
      throw KitError(BadFormat, "PICT row bytes too small");

    ReadRect(mR);  // source
    Rect dst = ReadRect(mR);
    mR.be16();  // transfer mode
    if (withRegion) skipRegion();

    // Bytes that one row expands to.
    size_t expanded = direct ? (packType == 2   ? size_t(w) * 3
                                : packType == 1 ? rowBytes
                                                : size_t(w) * cmpCount)
                             : rowBytes;
    if (direct && packType == 1 && rowBytes < size_t(w) * 4)
      throw KitError(BadFormat, "PICT row bytes too small");
    std::vector<uint8_t> line(expanded);
    for (int32_t y = 0; y < h; ++y) {
      bool unpacked = direct ? (packType == 1 || packType == 2) : rowBytes < 8;
      if (unpacked) {
        Bytes raw = mR.take(expanded);
        std::memcpy(line.data(), raw.data(), expanded);
      } else {
        size_t count = rowBytes > pict::kOneByteCountLimit ? mR.be16() : mR.u8();
        UnpackBits(mR.take(count), line.data(), expanded);
      }
      draw(dst, y, w, line, direct, packType, pixelSize, cmpCount, palette);
    }
  }

  void draw(const Rect& dst, int32_t y, int32_t w, const std::vector<uint8_t>& line, bool direct,
            uint16_t packType, uint16_t pixelSize, uint16_t cmpCount,
            const std::vector<std::array<uint8_t, 3>>& palette) {
    int32_t cy = int32_t(dst.top) - mFrame.top + y;
    if (cy < 0 || cy >= int32_t(mCanvas.height)) return;
    uint8_t* out = mCanvas.row(uint32_t(cy));
    for (int32_t x = 0; x < w; ++x) {
      int32_t cx = int32_t(dst.left) - mFrame.left + x;
      if (cx < 0 || cx >= int32_t(mCanvas.width)) continue;
      uint8_t* px = out + size_t(cx) * 4;
      if (!direct) {
        uint32_t bitPos = uint32_t(x) * pixelSize;
        uint32_t idx = (line[bitPos / 8] >> (8 - pixelSize - bitPos % 8)) & ((1u << pixelSize) - 1);
        std::memcpy(px, palette[idx].data(), 3);
      } else if (packType == 1) {
        px[0] = line[size_t(x) * 4 + 3];
        px[1] = line[size_t(x) * 4 + 2];
        px[2] = line[size_t(x) * 4 + 1];
      } else if (packType == 2) {
        px[0] = line[size_t(x) * 3 + 2];
        px[1] = line[size_t(x) * 3 + 1];
        px[2] = line[size_t(x) * 3];
      } else {
        size_t first = cmpCount == 4 ? 1 : 0;  // alpha plane first when present
        px[2] = line[(first + 0) * size_t(w) + size_t(x)];
        px[1] = line[(first + 1) * size_t(w) + size_t(x)];
        px[0] = line[(first + 2) * size_t(w) + size_t(x)];
      }
      px[3] = 0xFF;
    }
  }

  ByteReader mR;
  Rect mFrame;
  Bitmap mCanvas;
  int mVersion = 2;
};

bool VersionAt(Bytes data, size_t at) {
  // Version 1 may open with 11 01 directly.
  auto has = [&](std::initializer_list<uint8_t> sig) {
    if (data.size() < at + sig.size()) return false;
    return std::equal(sig.begin(), sig.end(), data.begin() + at);
  };
  return has({0x00, 0x11, 0x02, 0xFF}) || has({0x00, 0x11, 0x01}) || has({0x11, 0x01});
}

}  // namespace

Bitmap DecodePict(Bytes data) {
  if (VersionAt(data, 10)) return PictReader(data, 0).read();
  if (VersionAt(data, pict::kPreambleSize + 10)) return PictReader(data, pict::kPreambleSize).read();
  throw KitError(BadFormat, "not a PICT picture");
}

}  // namespace tqr::pictkit
