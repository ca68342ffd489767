// The picture kit: decoders and encoders of BMP, JPEG, PNG, TIFF and Macintosh
// PICT over one in-memory bitmap form. The public picture conversions
// (picture_conversion.h) stand on it. Every decoder refuses corrupt or
// truncated input with a KitError and never reads outside its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tqr::pictkit {

// Failure codes of the kit; the picture conversions map UnknownFileType and
// FormatNotCompiled to "unknown picture type" and carry any other code as text.
enum KitCode : int {
  BadFormat = 2,           // the data contradicts its own format
  FormatNotSupported = 6,  // a valid variant of a format that the kit does not read
  Internal = 7,
  UnknownFileType = 8,
  NoMemory = 10,
  EndOfData = 11,  // truncated input
  FormatNotCompiled = 12,
  EncodeFailed = 13,
};

class KitError : public std::runtime_error {
 public:
  KitError(int code, const std::string& text) : std::runtime_error(text), mCode(code) {}
  int code() const noexcept { return mCode; }

 private:
  int mCode;
};

// 32-bit pixels in the order blue, green, red, alpha; rows from the top.
struct Bitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  bool hasAlpha = false;
  std::vector<uint8_t> pixels;

  Bitmap() = default;
  // Refuses sizes beyond kMaxPixels with NoMemory.
  Bitmap(uint32_t w, uint32_t h, bool alpha);

  size_t rowBytes() const { return size_t(width) * 4; }
  uint8_t* row(uint32_t y) { return pixels.data() + y * rowBytes(); }
  const uint8_t* row(uint32_t y) const { return pixels.data() + y * rowBytes(); }
  size_t memorySize() const { return pixels.size(); }
};

// The largest bitmap the kit makes: 256 MB of pixels.
inline constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

using Bytes = std::span<const uint8_t>;

// Device-independent bitmap: information header, optional masks and palette,
// then the pixel rows. Readers take 1, 4, 8, 16, 24 and 32 bits per pixel,
// uncompressed or with bit fields; the writer makes 32-bit rows from the bottom.
Bitmap DecodeDib(Bytes dib);
std::vector<uint8_t> EncodeDib(const Bitmap& bmp);

Bitmap DecodeBmp(Bytes file);
std::vector<uint8_t> EncodeBmp(const Bitmap& bmp);
// A BMP file made of a file header followed by the DIB unchanged.
std::vector<uint8_t> BmpFromDib(Bytes dib);

Bitmap DecodeJpeg(Bytes data);
std::vector<uint8_t> EncodeJpeg(const Bitmap& bmp, int quality);

Bitmap DecodePng(Bytes data);

Bitmap DecodeTiff(Bytes data);
// compression: a TIFF compression tag value; 0 and 50 mean none.
std::vector<uint8_t> EncodeTiff(const Bitmap& bmp, uint16_t compression);

Bitmap DecodePict(Bytes data);
// The largest PICT that WritePict can make of a bitmap of this size.
size_t PictWorstCaseSize(uint32_t width, uint32_t height);
// Writes the PICT into buffer; returns the bytes written, or 0 when the bitmap
// is too large for the format or the buffer is too small.
size_t WritePict(const Bitmap& bmp, uint8_t* buffer, size_t size);

enum class Kind { Unknown, Bmp, Jpeg, Png, Tiff, Pict };
// Recognises a kind from the first bytes (PICT with or without its preamble).
Kind Sniff(Bytes data);
// Decodes any kind Sniff recognises; UnknownFileType otherwise.
Bitmap DecodeAny(Bytes data);

}  // namespace tqr::pictkit
