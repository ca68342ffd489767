// TIFF through libtiff on an in-memory target: decoding any variant libtiff
// reads as RGBA, and writing 8-bit RGB(A) strips with a chosen compression.
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "zshared/foundation/pictures/picture_kit.h"

namespace tqr::pictkit {

namespace {

// The memory behind a TIFF handle: a read-only input, or a growing output.
struct MemoryFile {
  Bytes input;
  std::vector<uint8_t>* output = nullptr;
  uint64_t pos = 0;
  std::string error;

  uint64_t size() const { return output ? output->size() : input.size(); }
};

tmsize_t Read(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (n < 0 || f->pos >= f->size()) return 0;
  uint64_t count = std::min<uint64_t>(uint64_t(n), f->size() - f->pos);
  const uint8_t* src = f->output ? f->output->data() : f->input.data();
  std::memcpy(buf, src + f->pos, count);
  f->pos += count;
  return tmsize_t(count);
}

tmsize_t Write(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (!f->output || n < 0) return -1;
  if (f->pos + uint64_t(n) > f->output->size()) f->output->resize(f->pos + uint64_t(n));
  std::memcpy(f->output->data() + f->pos, buf, size_t(n));
  f->pos += uint64_t(n);
  return n;
}

toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size() : 0;
  uint64_t target = base + off;
  // A reader may not seek beyond its data; a writer may (the gap is zero-filled on write).
  if (!f->output && target > f->size()) return toff_t(-1);
  f->pos = target;
  return f->pos;
}

int Close(thandle_t) {
  return 0;
}
toff_t Size(thandle_t h) {
  return static_cast<MemoryFile*>(h)->size();
}
int Map(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void Unmap(thandle_t, tdata_t, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* f = static_cast<MemoryFile*>(user);
  if (f->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    f->error = std::string(module ? module : "TIFF") + ": " + text;
  }
  return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr Open(MemoryFile& file, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &file);
  TIFF* t = TIFFClientOpenExt("MemSource", mode, &file, Read, Write, Seek, Close, Size, Map, Unmap, opts);
  TIFFOpenOptionsFree(opts);
  return TiffPtr(t);
}

[[noreturn]] void Fail(int code, const MemoryFile& f, const char* fallback) {
  throw KitError(code, f.error.empty() ? fallback : f.error);
}

// Plain 8-bit RGB(A) rows, read directly so that unassociated alpha stays as stored
// (the general RGBA reader premultiplies it).
Bitmap ReadRgbLines(TIFF* tif, const MemoryFile& file, uint32_t w, uint32_t h, uint16_t samples) {
  Bitmap out(w, h, samples == 4);
  tmsize_t lineSize = TIFFScanlineSize(tif);
  if (lineSize < tmsize_t(size_t(w) * samples)) Fail(BadFormat, file, "bad TIFF row size");
  std::vector<uint8_t> line(static_cast<size_t>(lineSize));
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) < 0) Fail(BadFormat, file, "TIFF row could not be read");
    uint8_t* dst = out.row(y);
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* s = &line[size_t(x) * samples];
      dst[x * 4] = s[2];
      dst[x * 4 + 1] = s[1];
      dst[x * 4 + 2] = s[0];
      dst[x * 4 + 3] = samples == 4 ? s[3] : 0xFF;
    }
  }
  return out;
}

}  // namespace

Bitmap DecodeTiff(Bytes data) {
  MemoryFile file;
  file.input = data;
  TiffPtr tif = Open(file, "rm");
  if (!tif) Fail(BadFormat, file, "not a readable TIFF picture");
  uint32_t w = 0, h = 0;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  uint16_t bits = 0, samples = 0, photometric = 0, planar = 0;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  if (bits == 8 && planar == PLANARCONFIG_CONTIG && photometric == PHOTOMETRIC_RGB &&
      !TIFFIsTiled(tif.get()) &&
      (samples == 3 || (samples == 4 && extra == 1 && extraTypes[0] == EXTRASAMPLE_UNASSALPHA)))
    return ReadRgbLines(tif.get(), file, w, h, samples);
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif.get(), message)) throw KitError(FormatNotSupported, message);
  Bitmap out(w, h, extra > 0);
  // libtiff hands out packed A B G R words; on disk order that is R G B A.
  static_assert(std::endian::native == std::endian::little);
  if (!TIFFReadRGBAImageOriented(tif.get(), w, h, reinterpret_cast<uint32_t*>(out.pixels.data()),
                                 ORIENTATION_TOPLEFT, 0))
    Fail(BadFormat, file, "TIFF picture could not be read");
  for (size_t i = 0; i < out.pixels.size(); i += 4) std::swap(out.pixels[i], out.pixels[i + 2]);
  return out;
}

std::vector<uint8_t> EncodeTiff(const Bitmap& bmp, uint16_t compression) {
  if (bmp.pixels.empty()) throw KitError(EncodeFailed, "empty picture");
  if (compression == 0 || compression == 50) compression = COMPRESSION_NONE;
  std::vector<uint8_t> out;
  MemoryFile file;
  file.output = &out;
  {
    TiffPtr tif = Open(file, "w");
    if (!tif) Fail(EncodeFailed, file, "TIFF writer could not be opened");
    const uint16_t samples = bmp.hasAlpha ? 4 : 3;
    bool ok = TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, bmp.width) &&
              TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, bmp.height) &&
              TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, bmp.height) &&
              TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, compression) &&
              TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
    if (ok && bmp.hasAlpha) {
      uint16_t type = EXTRASAMPLE_UNASSALPHA;
      ok = TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, 1, &type);
    }
    if (!ok) Fail(EncodeFailed, file, "TIFF tags could not be set");
    std::vector<uint8_t> line(size_t(bmp.width) * samples);
    for (uint32_t y = 0; y < bmp.height; ++y) {
      const uint8_t* src = bmp.row(y);
      for (uint32_t x = 0; x < bmp.width; ++x) {
        uint8_t* d = &line[size_t(x) * samples];
        d[0] = src[x * 4 + 2];
        d[1] = src[x * 4 + 1];
        d[2] = src[x * 4];
        if (samples == 4) d[3] = src[x * 4 + 3];
      }
      if (TIFFWriteScanline(tif.get(), line.data(), y, 0) < 0)
        Fail(EncodeFailed, file, "TIFF row not written");
    }
    if (!TIFFWriteDirectory(tif.get())) Fail(EncodeFailed, file, "TIFF directory not written");
  }
  if (!file.error.empty()) throw KitError(EncodeFailed, file.error);
  return out;
}

}  // namespace tqr::pictkit
