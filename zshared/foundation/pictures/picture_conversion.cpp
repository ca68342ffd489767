#include "zshared/foundation/pictures/picture_conversion.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/pictures/picture_kit.h"

namespace tqr {

namespace {

using pictkit::Bitmap;
using pictkit::Bytes;
using pictkit::KitError;

Bytes Span(const char* bytes, uint32_t length) {
  return bytes ? Bytes(reinterpret_cast<const uint8_t*>(bytes), length) : Bytes();
}

char* NewBuffer(const std::vector<uint8_t>& data, uint32_t& outLength) {
  if (data.size() > UINT32_MAX) throw KitError(pictkit::NoMemory, "picture too large");
  char* out = new char[data.size()];
  std::memcpy(out, data.data(), data.size());
  outLength = uint32_t(data.size());
  return out;
}

[[noreturn]] void ThrowPictureError(const KitError& e) {
  if (e.code() == pictkit::UnknownFileType || e.code() == pictkit::FormatNotCompiled)
    throw xPictureError(ERR_PICTURE_UNKNOWN_TYPE);
  throw xPictureError(ERR_PICTURE_UNKNOWN_ERROR, std::to_string(e.code()));
}

// Runs a conversion that reports by exception, mapping the kit's failures.
template <class F>
auto Guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const KitError& e) {
    ThrowPictureError(e);
  } catch (const xException&) {
    throw;
  } catch (...) {
    // Any other failure is the picture error "unknown".
    throw xPictureError(ERR_PICTURE_UNKNOWN_ERROR);
  }
}

// Runs a conversion that reports by result.
template <class F>
bool Quietly(F&& f) {
  try {
    return f();
  } catch (...) {
    // These conversions answer a failure with false by contract.
    return false;
  }
}

HGLOBAL NewDib(const Bitmap& bmp) {
  std::vector<uint8_t> bytes = pictkit::EncodeDib(bmp);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) throw KitError(pictkit::NoMemory, "no memory for the bitmap");
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// Locks a DIB for the scope; its bytes are empty when the block is refused.
class LockedDib {
 public:
  explicit LockedDib(HGLOBAL block) : mBlock(block) {
    void* p = GlobalLock(block);
    mLocked = p != nullptr;
    if (mLocked) mBytes = Bytes(static_cast<const uint8_t*>(p), GlobalSize(block));
  }
  ~LockedDib() {
    if (mLocked) GlobalUnlock(mBlock);
  }
  LockedDib(const LockedDib&) = delete;
  LockedDib& operator=(const LockedDib&) = delete;

  bool locked() const { return mLocked; }
  Bytes bytes() const { return mBytes; }
  Bitmap bitmap() const { return pictkit::DecodeDib(mBytes); }

 private:
  HGLOBAL mBlock;
  bool mLocked = false;
  Bytes mBytes;
};

Bitmap FromRaw(const uint8_t* pixels, uint32_t width, uint32_t height) {
  if (!pixels) throw KitError(pictkit::BadFormat, "no pixels");
  Bitmap bmp(width, height, true);
  std::memcpy(bmp.pixels.data(), pixels, bmp.pixels.size());
  return bmp;
}

char* PictBuffer(const Bitmap& bmp, uint32_t& outLength) {
  size_t worst = pictkit::PictWorstCaseSize(bmp.width, bmp.height);
  std::vector<uint8_t> buf(worst);
  size_t n = pictkit::WritePict(bmp, buf.data(), buf.size());
  if (n == 0) throw KitError(pictkit::FormatNotSupported, "picture too large for PICT");
  buf.resize(n);
  return NewBuffer(buf, outLength);
}

}  // namespace

PictType GetPictureType(const char* bytes, uint32_t length) {
  if (!bytes || length == 0) return kPictUnknown;
  auto at = [&](uint32_t off, std::initializer_list<uint8_t> sig) {
    if (length < off + sig.size()) return false;
    return std::equal(sig.begin(), sig.end(), reinterpret_cast<const uint8_t*>(bytes) + off);
  };
  if (length >= 2) {
    for (const char* two : {"BA", "BM", "IC", "CI", "CP"})
      if (bytes[0] == two[0] && bytes[1] == two[1]) return kPictBMP;
  }
  if (at(0, {0x49, 0x49, 0x2A, 0x00}) || at(0, {0x4D, 0x4D, 0x00, 0x2A})) return kPictTIFF;
  if (length > 540) {
    for (uint32_t off : {522u, 10u})
      if (at(off, {0x00, 0x11, 0x02, 0xFF}) || at(off, {0x00, 0x11, 0x01}) ||
          at(off, {0x11, 0x01, 0x01, 0x00}))
        return kPictMac;
  }
  if (at(0, {0xFF, 0xD8})) return length > 2 && uint8_t(bytes[2]) == 0xFF ? kPictJPEG : kPictUnknown;
  return kPictUnknown;
}

PictType GetPictureType(smart_ptr<I_Location> location) {
  smart_ptr<I_File> file(CreateFile(std::move(location)));
  file->Open();
  std::vector<char> head;
  try {
    head.resize(size_t(std::min<uint64_t>(file->get_Length(), 1024)));
    head.resize(head.empty() ? 0 : file->Read(head.data(), 0, uint32_t(head.size())));
  } catch (...) {
    file->Close();
    throw;
  }
  file->Close();
  return GetPictureType(head.data(), uint32_t(head.size()));
}

HGLOBAL ConvertAny2DIB(const char* bytes, uint32_t length, uint32_t& outLength) {
  return Guarded([&] {
    Bitmap bmp = pictkit::DecodeAny(Span(bytes, length));
    HGLOBAL dib = NewDib(bmp);
    outLength = uint32_t(GlobalSize(dib) + 14);
    return dib;
  });
}

HGLOBAL ConvertAny2DIB(const char* bytes, uint32_t length) {
  PictType kind = GetPictureType(bytes, length);
  uint32_t skip = 0;
  if (kind == kPictMac || kind == kPictUnknown) {
    uint32_t lead = kind == kPictMac ? 242 : 24;
    if (length > lead) {
      PictType inner = GetPictureType(bytes + lead, length - lead);
      if (inner != kPictUnknown) {
        kind = inner;
        skip = lead;
      }
    }
  }
  if (kind == kPictUnknown) return nullptr;
  try {
    Bytes data = Span(bytes + skip, length - skip);
    Bitmap bmp = kind == kPictTIFF ? pictkit::DecodeTiff(data) : pictkit::DecodeAny(data);
    return NewDib(bmp);
  } catch (...) {
    // Any failure of the kit gives null by contract.
    return nullptr;
  }
}

char* ConvertAny2JPEG(const char* bytes, uint32_t length, int quality, uint32_t& outLength) {
  return Guarded([&] {
    return NewBuffer(pictkit::EncodeJpeg(pictkit::DecodeAny(Span(bytes, length)), quality), outLength);
  });
}

char* ConvertAny2TIFF(const char* bytes, uint32_t length, uint32_t& outLength) {
  return Guarded([&] {
    return NewBuffer(pictkit::EncodeTiff(pictkit::DecodeAny(Span(bytes, length)), 32773), outLength);
  });
}

char* ConvertAny2PICT(const char* bytes, uint32_t length, uint32_t& outLength) {
  return Guarded([&] { return PictBuffer(pictkit::DecodeAny(Span(bytes, length)), outLength); });
}

char* ConvertDIB2BMP(HGLOBAL dib, uint32_t& outLength) {
  return Guarded([&] {
    LockedDib locked(dib);
    if (!locked.locked()) throw KitError(pictkit::Internal, "bitmap block cannot be locked");
    return NewBuffer(pictkit::BmpFromDib(locked.bytes()), outLength);
  });
}

char* ConvertPICT2BMP(const char* bytes, uint32_t length, uint32_t& outLength) {
  return Guarded(
      [&] { return NewBuffer(pictkit::EncodeBmp(pictkit::DecodePict(Span(bytes, length))), outLength); });
}

bool ConvertDIB2JPEG(HGLOBAL dib, int quality, char*& out, uint32_t& outLength) {
  return Quietly([&] {
    LockedDib locked(dib);
    if (!locked.locked()) return false;
    out = NewBuffer(pictkit::EncodeJpeg(locked.bitmap(), quality), outLength);
    return true;
  });
}

bool ConvertDIB2TIFF(HGLOBAL dib, uint16_t compression, char*& out, uint32_t& outLength) {
  return Quietly([&] {
    LockedDib locked(dib);
    if (!locked.locked()) return false;
    out = NewBuffer(pictkit::EncodeTiff(locked.bitmap(), compression), outLength);
    return true;
  });
}

bool ConvertDIB2PICT(HGLOBAL dib, char*& out, uint32_t& outLength) {
  return Quietly([&] {
    LockedDib locked(dib);
    if (!locked.locked() || locked.bytes().empty()) return false;
    Bitmap bmp = locked.bitmap();
    if (!out) {
      out = PictBuffer(bmp, outLength);
      return true;
    }
    uint32_t n = CreateMacPictFromBmp(bmp, out, outLength);
    if (n == 0) return false;
    outLength = n;
    return true;
  });
}

bool ConvertRAW2BMP(const uint8_t* pixels, uint32_t width, uint32_t height, char*& out, uint32_t& outLength) {
  return Quietly([&] {
    out = NewBuffer(pictkit::EncodeBmp(FromRaw(pixels, width, height)), outLength);
    return true;
  });
}

bool ConvertRAW2JPEG(const uint8_t* pixels, uint32_t width, uint32_t height, char*& out,
                     uint32_t& outLength) {
  return Quietly([&] {
    out = NewBuffer(pictkit::EncodeJpeg(FromRaw(pixels, width, height), 100), outLength);
    return true;
  });
}

bool ConvertRAW2TIFF(const uint8_t* pixels, uint32_t width, uint32_t height, char*& out,
                     uint32_t& outLength) {
  return Quietly([&] {
    out = NewBuffer(pictkit::EncodeTiff(FromRaw(pixels, width, height), 1), outLength);
    return true;
  });
}

bool CreatePixMapFromMemory(const char* bytes, uint32_t length, uint8_t*& pixels, uint32_t& width,
                            uint32_t& height, uint32_t& depth) {
  return Guarded([&] {
    Bitmap bmp = pictkit::DecodeAny(Span(bytes, length));
    auto* out = new uint8_t[bmp.pixels.size()];
    for (size_t i = 0; i < bmp.pixels.size(); i += 4) {
      out[i] = bmp.pixels[i + 3];
      out[i + 1] = bmp.pixels[i + 2];
      out[i + 2] = bmp.pixels[i + 1];
      out[i + 3] = bmp.pixels[i];
    }
    pixels = out;
    width = bmp.width;
    height = bmp.height;
    depth = 32;
    return true;
  });
}

bool ConvertPixMap2JPEG(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t depth, int quality,
                        char*& out, uint32_t& outLength) {
  if (depth != 32) throw xPictureError(ERR_PICTURE_UNKNOWN_TYPE);
  return Guarded([&] {
    if (!pixels) throw KitError(pictkit::BadFormat, "no pixels");
    Bitmap bmp(width, height, true);
    for (size_t i = 0; i < bmp.pixels.size(); i += 4) {
      bmp.pixels[i] = pixels[i + 3];
      bmp.pixels[i + 1] = pixels[i + 2];
      bmp.pixels[i + 2] = pixels[i + 1];
      bmp.pixels[i + 3] = pixels[i];
    }
    out = NewBuffer(pictkit::EncodeJpeg(bmp, quality), outLength);
    return true;
  });
}

uint32_t CreateMacPictFromBmp(const pictkit::Bitmap& bitmap, char* buffer, uint32_t size) {
  return uint32_t(pictkit::WritePict(bitmap, reinterpret_cast<uint8_t*>(buffer), size));
}

uint32_t CreateMacPictFromDIB(HGLOBAL dib, char* buffer, uint32_t size) {
  try {
    LockedDib locked(dib);
    if (!locked.locked()) return 0;
    return CreateMacPictFromBmp(locked.bitmap(), buffer, size);
  } catch (const KitError&) {
    return 0;
  }
}

void ReleasePaintlibBuffer(char* buffer) {
  delete[] buffer;
}
void ReleasePaintlibBuffer(uint8_t* pixels) {
  delete[] pixels;
}
void FreeStringA(char* text) {
  delete[] text;
}

}  // namespace tqr
