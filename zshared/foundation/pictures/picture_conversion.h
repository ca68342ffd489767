// Picture conversion: recognising a stored picture's kind from its first bytes
// and converting between BMP, JPEG, TIFF, Macintosh PICT, DIB blocks, raw
// 32-bit pictures and pixel maps.
//
// Returned buffers belong to the caller, who frees them with
// ReleasePaintlibBuffer; DIB blocks are freed with GlobalFree. Conversions that
// return a buffer throw xPictureError ERR_PICTURE_UNKNOWN_TYPE (unknown picture type) or
// ERR_PICTURE_UNKNOWN_ERROR (any other failure, with the kit's code as text when there is one);
// those that return bool or a handle report failure by their result.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/pictures/global_memory.h"

namespace tqr {

namespace pictkit {
struct Bitmap;
}

class I_Location;

enum PictType : int {
  kPictUnknown = 0,
  kPictMac = 1,
  kPictBMP = 10,
  kPictJPEG = 20,
  kPictTIFF = 21,
};

PictType GetPictureType(const char* bytes, uint32_t length);
// The kind of a picture file from its first 1024 bytes; file errors pass through.
PictType GetPictureType(smart_ptr<I_Location> location);

// A DIB of the picture; outLength receives the size of the same picture as a BMP file.
HGLOBAL ConvertAny2DIB(const char* bytes, uint32_t length, uint32_t& outLength);
// A DIB of the picture, or null; PICT and unknown bytes are also tried past a
// 242- or 24-byte lead-in that some writers put before the picture.
HGLOBAL ConvertAny2DIB(const char* bytes, uint32_t length);

char* ConvertAny2JPEG(const char* bytes, uint32_t length, int quality, uint32_t& outLength);
char* ConvertAny2TIFF(const char* bytes, uint32_t length, uint32_t& outLength);
// outLength receives the length of the PICT written.
char* ConvertAny2PICT(const char* bytes, uint32_t length, uint32_t& outLength);
char* ConvertDIB2BMP(HGLOBAL dib, uint32_t& outLength);
char* ConvertPICT2BMP(const char* bytes, uint32_t length, uint32_t& outLength);

// Each leaves the DIB unlocked and gives a new buffer in `out`.
bool ConvertDIB2JPEG(HGLOBAL dib, int quality, char*& out, uint32_t& outLength);
bool ConvertDIB2TIFF(HGLOBAL dib, uint16_t compression, char*& out, uint32_t& outLength);
// With a null `out` a buffer large enough for any PICT of the bitmap is made;
// otherwise `out` holds outLength bytes. On success outLength is the PICT's length.
bool ConvertDIB2PICT(HGLOBAL dib, char*& out, uint32_t& outLength);

// Raw pictures: width x height pixels of blue, green, red, alpha.
bool ConvertRAW2BMP(const uint8_t* pixels, uint32_t width, uint32_t height, char*& out, uint32_t& outLength);
bool ConvertRAW2JPEG(const uint8_t* pixels, uint32_t width, uint32_t height, char*& out, uint32_t& outLength);
bool ConvertRAW2TIFF(const uint8_t* pixels, uint32_t width, uint32_t height, char*& out, uint32_t& outLength);

// Pixel maps: width x height pixels of alpha, red, green, blue, rows from the top.
bool CreatePixMapFromMemory(const char* bytes, uint32_t length, uint8_t*& pixels, uint32_t& width,
                            uint32_t& height, uint32_t& depth);
bool ConvertPixMap2JPEG(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t depth, int quality,
                        char*& out, uint32_t& outLength);

// Write a PICT into buffer; return its length, 0 when it does not fit.
uint32_t CreateMacPictFromBmp(const pictkit::Bitmap& bitmap, char* buffer, uint32_t size);
uint32_t CreateMacPictFromDIB(HGLOBAL dib, char* buffer, uint32_t size);

void ReleasePaintlibBuffer(char* buffer);
void FreeStringA(char* text);
void ReleasePaintlibBuffer(uint8_t* pixels);

}  // namespace tqr
