// Recognising a picture's kind from its first bytes and decoding it.
#include <algorithm>
#include <initializer_list>

#include "zshared/foundation/pictures/pict_layout.h"
#include "zshared/foundation/pictures/picture_kit.h"

namespace tqr::pictkit {

namespace {

bool StartsWith(Bytes data, size_t at, std::initializer_list<uint8_t> sig) {
  return data.size() >= at + sig.size() && std::equal(sig.begin(), sig.end(), data.begin() + at);
}

bool PictVersionAt(Bytes data, size_t at) {
  return StartsWith(data, at, {0x00, 0x11, 0x02, 0xFF}) || StartsWith(data, at, {0x00, 0x11, 0x01}) ||
         StartsWith(data, at, {0x11, 0x01});
}

}  // namespace

Kind Sniff(Bytes data) {
  if (StartsWith(data, 0, {'B', 'M'})) return Kind::Bmp;
  if (StartsWith(data, 0, {0xFF, 0xD8, 0xFF})) return Kind::Jpeg;
  if (StartsWith(data, 0, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return Kind::Png;
  if (StartsWith(data, 0, {'I', 'I', 0x2A, 0x00}) || StartsWith(data, 0, {'M', 'M', 0x00, 0x2A}))
    return Kind::Tiff;
  if (PictVersionAt(data, pict::kPreambleSize + 10) || PictVersionAt(data, 10)) return Kind::Pict;
  return Kind::Unknown;
}

Bitmap DecodeAny(Bytes data) {
  switch (Sniff(data)) {
    case Kind::Bmp:
      return DecodeBmp(data);
    case Kind::Jpeg:
      return DecodeJpeg(data);
    case Kind::Png:
      return DecodePng(data);
    case Kind::Tiff:
      return DecodeTiff(data);
    case Kind::Pict:
      return DecodePict(data);
    case Kind::Unknown:
      break;
  }
  throw KitError(UnknownFileType, "unknown picture type");
}

}  // namespace tqr::pictkit
