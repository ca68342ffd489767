// The PICT writer: one direct-bits rectangle of 32-bit pixels, each row's
// red, green and blue packed on their own. Every write is checked against the
// buffer's size.
#include <algorithm>

#include "zshared/foundation/pictures/pict_layout.h"
#include "zshared/foundation/pictures/picture_kit.h"

namespace tqr::pictkit {

namespace {

class Out {
 public:
  Out(uint8_t* buf, size_t size) : mBuf(buf), mSize(size) {}
  bool ok() const { return mOk; }
  size_t length() const { return mLen; }

  void u8(uint8_t v) {
    if (mLen >= mSize) {
      mOk = false;
      return;
    }
    mBuf[mLen++] = v;
  }
  void be16(uint16_t v) {
    u8(uint8_t(v >> 8));
    u8(uint8_t(v));
  }
  void be32(uint32_t v) {
    be16(uint16_t(v >> 16));
    be16(uint16_t(v));
  }
  void rect(uint16_t h, uint16_t w) {
    be16(0);
    be16(0);
    be16(h);
    be16(w);
  }
  void putAt(size_t pos, uint8_t v) {
    if (pos < mSize) mBuf[pos] = v;
  }

 private:
  uint8_t* mBuf;
  size_t mSize;
  size_t mLen = 0;
  bool mOk = true;
};

// Packs one component (bytes `stride` apart) and returns the packed length.
size_t PackComponent(const uint8_t* src, uint32_t count, size_t stride, Out& out) {
  size_t written = 0;
  uint32_t i = 0;
  while (i < count) {
    uint8_t first = src[i * stride];
    if (i + 1 < count && src[(i + 1) * stride] == first) {
      uint32_t n = 2;
      while (n < pict::kMaxGroup && i + n < count && src[(i + n) * stride] == first) ++n;
      out.u8(uint8_t(257 - n));
      out.u8(first);
      written += 2;
      i += n;
    } else {
      uint32_t n = std::min(pict::kMaxGroup, count - i);
      out.u8(uint8_t(n - 1));
      for (uint32_t k = 0; k < n; ++k) out.u8(src[(i + k) * stride]);
      written += 1 + n;
      i += n;
    }
  }
  return written;
}

}  // namespace

size_t PictWorstCaseSize(uint32_t width, uint32_t height) {
  uint64_t groups = (uint64_t(width) + pict::kMaxGroup - 1) / pict::kMaxGroup;
  uint64_t row = 2 + 3 * (uint64_t(width) + groups);
  return size_t(pict::kHeaderSize + row * height + 3);
}

size_t WritePict(const Bitmap& bmp, uint8_t* buffer, size_t size) {
  const uint32_t W = bmp.width, H = bmp.height;
  if (!buffer || W == 0 || H == 0 || W > pict::kMaxWidth || H > pict::kMaxHeight) return 0;
  const uint16_t w = uint16_t(W), h = uint16_t(H);
  Out out(buffer, size);

  out.be16(0);
  out.rect(h, w);
  out.be32(0x001102FF);
  out.be32(0x0C00FFFE);
  out.be32(0);
  out.be16(0x0048);
  out.be16(0);
  out.be16(0x0048);
  out.rect(h, w);
  out.be16(0);
  out.be16(pict::DefHilite);
  out.be16(pict::Clip);
  out.be16(10);
  out.rect(h, w);
  out.be16(pict::DirectBitsRect);
  out.be32(0x000000FF);
  out.be16(uint16_t(W * 4) | 0x8000);
  out.rect(h, w);
  out.be16(0);
  out.be16(4);
  out.be32(0);
  out.be32(72);
  out.be32(72);
  out.be16(16);
  out.be16(32);
  out.be16(3);
  out.be16(8);
  out.be32(0);
  out.be32(0);
  out.be32(0);
  out.rect(h, w);
  out.rect(h, w);
  out.be16(0x0040);

  const bool wideCount = W * 4 > pict::kOneByteCountLimit;
  for (uint32_t y = 0; y < H && out.ok(); ++y) {
    const uint8_t* row = bmp.row(y);
    size_t countPos = out.length();
    if (wideCount)
      out.be16(0);
    else
      out.u8(0);
    size_t count = PackComponent(row + 2, W, 4, out) + PackComponent(row + 1, W, 4, out) +
                   PackComponent(row + 0, W, 4, out);
    if (wideCount) {
      out.putAt(countPos, uint8_t(count >> 8));
      out.putAt(countPos + 1, uint8_t(count));
    } else {
      out.putAt(countPos, uint8_t(count));
    }
  }
  if (out.length() % 2) out.u8(0);
  out.be16(pict::EndOfPicture);
  return out.ok() ? out.length() : 0;
}

}  // namespace tqr::pictkit
