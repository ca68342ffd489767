// Bounds-checked readers and writers of little- and big-endian numbers, shared
// by the picture codecs. A read past the end throws KitError(EndOfData).
#pragma once

#include "zshared/foundation/pictures/picture_kit.h"

namespace tqr::pictkit {

class ByteReader {
 public:
  explicit ByteReader(Bytes data, size_t pos = 0) : mData(data), mPos(pos) {}

  size_t pos() const { return mPos; }
  size_t remaining() const { return mPos <= mData.size() ? mData.size() - mPos : 0; }
  void seek(size_t pos) {
    if (pos > mData.size()) throw KitError(EndOfData, "seek past the end of the picture data");
    mPos = pos;
  }
  void skip(size_t n) {
    need(n);
    mPos += n;
  }
  Bytes take(size_t n) {
    need(n);
    Bytes b = mData.subspan(mPos, n);
    mPos += n;
    return b;
  }

  uint8_t u8() {
    need(1);
    return mData[mPos++];
  }
  uint16_t be16() {
    need(2);
    uint16_t v = uint16_t(mData[mPos] << 8 | mData[mPos + 1]);
    mPos += 2;
    return v;
  }
  uint32_t be32() {
    uint32_t hi = be16();
    return hi << 16 | be16();
  }
  uint16_t le16() {
    need(2);
    uint16_t v = uint16_t(mData[mPos] | mData[mPos + 1] << 8);
    mPos += 2;
    return v;
  }
  uint32_t le32() {
    uint32_t lo = le16();
    return lo | uint32_t(le16()) << 16;
  }

 private:
  void need(size_t n) const {
    if (n > remaining()) throw KitError(EndOfData, "picture data ends too early");
  }
  Bytes mData;
  size_t mPos;
};

// Appends to a growing vector.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : mOut(out) {}
  void u8(uint8_t v) { mOut.push_back(v); }
  void le16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void le32(uint32_t v) {
    le16(uint16_t(v));
    le16(uint16_t(v >> 16));
  }

 private:
  std::vector<uint8_t>& mOut;
};

}  // namespace tqr::pictkit
