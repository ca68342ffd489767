// BMP files and DIBs: reading the common uncompressed variants into a Bitmap,
// writing 32-bit DIBs.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "zshared/foundation/pictures/dib_layout.h"
#include "zshared/foundation/pictures/kit_bytes.h"

namespace tqr::pictkit {

Bitmap::Bitmap(uint32_t w, uint32_t h, bool alpha) : width(w), height(h), hasAlpha(alpha) {
  if (w == 0 || h == 0) throw KitError(BadFormat, "picture has no pixels");
  if (uint64_t(w) * h > kMaxPixels) throw KitError(NoMemory, "picture too large");
  pixels.assign(size_t(w) * h * 4, 0);
}

namespace {

struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  Channel() = default;
  explicit Channel(uint32_t m) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      bits = std::popcount(m >> shift);
    }
  }
  uint8_t extract(uint32_t v) const {
    if (!mask) return 0;
    uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return uint8_t(c >> (bits - 8));
    uint32_t maxIn = (1u << bits) - 1;
    return uint8_t((c * 255 + maxIn / 2) / maxIn);
  }
};

struct DibInfo {
  uint32_t headerSize = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
  uint16_t bpp = 0;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::array<Channel, 4> masks;  // red, green, blue, alpha
  bool hasMasks = false;
};

DibInfo ReadHeader(ByteReader& r) {
  DibInfo info;
  info.headerSize = r.le32();
  if (info.headerSize == dib::kCoreHeaderSize) {
    info.width = r.le16();
    info.height = r.le16();
    r.le16();
    info.bpp = r.le16();
    return info;
  }
  if (info.headerSize < dib::kInfoHeaderSize) throw KitError(BadFormat, "bad bitmap header size");
  int32_t w = int32_t(r.le32());
  int32_t h = int32_t(r.le32());
  r.le16();
  info.bpp = r.le16();
  info.compression = r.le32();
  r.skip(12);
  info.colorsUsed = r.le32();
  r.le32();
  if (w <= 0 || h == 0 || h == INT32_MIN) throw KitError(BadFormat, "bad bitmap size");
  info.width = uint32_t(w);
  info.topDown = h < 0;
  info.height = uint32_t(h < 0 ? -h : h);

  bool bitFields =
      info.compression == dib::kCompressionBitFields || info.compression == dib::kCompressionAlphaBitFields;
  if (info.compression != dib::kCompressionRgb && !bitFields)
    throw KitError(FormatNotSupported, "compressed bitmaps are not supported");
  if (bitFields) {
    std::array<uint32_t, 4> m{};
    int count = info.compression == dib::kCompressionAlphaBitFields ? 4 : 3;
    if (info.headerSize > dib::kInfoHeaderSize) count = info.headerSize >= 56 ? 4 : 3;
    for (int i = 0; i < count; ++i) m[i] = r.le32();
    for (int i = 0; i < 4; ++i) info.masks[i] = Channel(m[i]);
    info.hasMasks = true;
    if (info.headerSize > dib::kInfoHeaderSize) r.seek(info.headerSize);
  } else {
    r.seek(info.headerSize);
  }
  return info;
}

void DefaultMasks(DibInfo& info) {
  if (info.hasMasks) return;
  if (info.bpp == 16)
    info.masks = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel(0)};
  else
    info.masks = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel(0xFF000000)};
}

// Reads the rows starting at `bits` (an offset from the start of the DIB).
Bitmap ReadPixels(Bytes dibBytes, const DibInfo& infoIn, ByteReader& r, size_t bits, bool bitsGiven) {
  DibInfo info = infoIn;
  const uint16_t bpp = info.bpp;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    throw KitError(FormatNotSupported, "unsupported bits per pixel");
  if (info.hasMasks && bpp != 16 && bpp != 32) throw KitError(BadFormat, "bit fields need 16 or 32 bits");

  std::vector<std::array<uint8_t, 3>> palette;
  if (bpp <= 8) {
    uint32_t count = info.colorsUsed ? info.colorsUsed : 1u << bpp;
    if (count > 256) throw KitError(BadFormat, "palette too large");
    size_t entry = info.headerSize == dib::kCoreHeaderSize ? 3 : 4;
    Bytes p = r.take(count * entry);
    palette.resize(1u << bpp, {0, 0, 0});
    for (uint32_t i = 0; i < count && i < palette.size(); ++i)
      palette[i] = {p[i * entry], p[i * entry + 1], p[i * entry + 2]};
  }
  if (!bitsGiven) bits = r.pos();
  if (bpp == 16 || bpp == 32) DefaultMasks(info);

  const uint64_t stride = dib::StrideOf(info.width, bpp);
  if (uint64_t(info.width) * info.height > kMaxPixels) throw KitError(NoMemory, "picture too large");
  if (bits > dibBytes.size() || stride * info.height > dibBytes.size() - bits)
    throw KitError(EndOfData, "bitmap rows end too early");

  // 32-bit rows without masks carry alpha only when some pixel has it.
  const bool plain32 = bpp == 32 && !info.hasMasks;
  bool alpha = bpp == 32 && info.masks[3].mask != 0;
  Bitmap out(info.width, info.height, alpha);
  bool anyAlpha = false;
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t* src = dibBytes.data() + bits + stride * (info.topDown ? y : info.height - 1 - y);
    uint8_t* dst = out.row(y);
    for (uint32_t x = 0; x < info.width; ++x, dst += 4) {
      if (bpp <= 8) {
        uint32_t bitPos = x * bpp;
        uint32_t idx = (src[bitPos / 8] >> (8 - bpp - bitPos % 8)) & ((1u << bpp) - 1);
        std::memcpy(dst, palette[idx].data(), 3);
        dst[3] = 0xFF;
      } else if (bpp == 24) {
        std::memcpy(dst, src + x * 3, 3);
        dst[3] = 0xFF;
      } else {
        uint32_t v = bpp == 16 ? uint32_t(src[x * 2] | src[x * 2 + 1] << 8)
                               : uint32_t(src[x * 4] | src[x * 4 + 1] << 8 | src[x * 4 + 2] << 16 |
                                          uint32_t(src[x * 4 + 3]) << 24);
        dst[0] = info.masks[2].extract(v);
        dst[1] = info.masks[1].extract(v);
        dst[2] = info.masks[0].extract(v);
        dst[3] = info.masks[3].mask ? info.masks[3].extract(v) : 0xFF;
        anyAlpha |= dst[3] != 0;
      }
    }
  }
  if (plain32 && !anyAlpha) {
    for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 0xFF;
    out.hasAlpha = false;
  }
  return out;
}

}  // namespace

Bitmap DecodeDib(Bytes dibBytes) {
  ByteReader r(dibBytes);
  DibInfo info = ReadHeader(r);
  return ReadPixels(dibBytes, info, r, 0, false);
}

Bitmap DecodeBmp(Bytes file) {
  ByteReader fr(file);
  if (fr.u8() != 'B' || fr.u8() != 'M') throw KitError(FormatNotSupported, "not a Windows bitmap file");
  fr.skip(8);
  uint32_t offBits = fr.le32();
  Bytes dibBytes = file.subspan(dib::kFileHeaderSize);
  ByteReader r(dibBytes);
  DibInfo info = ReadHeader(r);
  if (offBits < dib::kFileHeaderSize) throw KitError(BadFormat, "bad bitmap row offset");
  // Some writers leave the offset 0-padded or wrong; trust it only when it lies after the palette.
  size_t bits = offBits - dib::kFileHeaderSize;
  return ReadPixels(dibBytes, info, r, bits, bits >= r.pos());
}

std::vector<uint8_t> EncodeDib(const Bitmap& bmp) {
  std::vector<uint8_t> out;
  out.reserve(dib::kInfoHeaderSize + bmp.memorySize());
  ByteWriter w(out);
  w.le32(dib::kInfoHeaderSize);
  w.le32(bmp.width);
  w.le32(bmp.height);
  w.le16(1);
  w.le16(32);
  w.le32(dib::kCompressionRgb);
  w.le32(uint32_t(bmp.memorySize()));
  w.le32(2835);  // 72 dpi
  w.le32(2835);
  w.le32(0);
  w.le32(0);
  for (uint32_t y = bmp.height; y-- > 0;) {
    const uint8_t* row = bmp.row(y);
    out.insert(out.end(), row, row + bmp.rowBytes());
  }
  return out;
}

std::vector<uint8_t> BmpFromDib(Bytes dibBytes) {
  // Validate the DIB and find where its rows start, so the file header is right.
  ByteReader r(dibBytes);
  DibInfo info = ReadHeader(r);
  if (info.bpp <= 8)
    r.skip((info.colorsUsed ? info.colorsUsed : 1u << info.bpp) *
           (info.headerSize == dib::kCoreHeaderSize ? 3 : 4));
  std::vector<uint8_t> out;
  out.reserve(dib::kFileHeaderSize + dibBytes.size());
  ByteWriter w(out);
  w.u8('B');
  w.u8('M');
  w.le32(uint32_t(dib::kFileHeaderSize + dibBytes.size()));
  w.le32(0);
  w.le32(uint32_t(dib::kFileHeaderSize + r.pos()));
  out.insert(out.end(), dibBytes.begin(), dibBytes.end());
  return out;
}

std::vector<uint8_t> EncodeBmp(const Bitmap& bmp) {
  std::vector<uint8_t> dibBytes = EncodeDib(bmp);
  return BmpFromDib(dibBytes);
}

}  // namespace tqr::pictkit
