// The public picture conversions: kind recognition, conversions through DIB
// blocks, pixel maps and raw pictures, and the mapping of failures to picture
// errors.
#include "zshared/foundation/pictures/picture_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/kernel_strings.h"
#include "support/temp_folder.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/pictures/picture_kit.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

using Buffer = std::unique_ptr<char[], void (*)(char*)>;
Buffer Own(char* p) {
  return Buffer(p, [](char* b) { ReleasePaintlibBuffer(b); });
}

struct DibDeleter {
  void operator()(void* h) const { GlobalFree(h); }
};
using Dib = std::unique_ptr<void, DibDeleter>;

std::vector<uint8_t> RawPixels(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 3);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 0xFF;
  return px;
}

std::string Bmp(uint32_t w, uint32_t h) {
  std::vector<uint8_t> raw = RawPixels(w, h);
  char* out = nullptr;
  uint32_t len = 0;
  EXPECT_TRUE(ConvertRAW2BMP(raw.data(), w, h, out, len));
  std::string s(out, len);
  ReleasePaintlibBuffer(out);
  return s;
}

uint32_t ErrorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const xPictureError& e) {
    return e.get_ErrorCode();
  }
  return 0;
}

TEST(PictureConversion, GetPictureType) {
  std::string pictNoPreamble(500, '\0');
  pictNoPreamble.replace(10, 4, "\x00\x11\x02\xFF", 4);
  std::string pict = std::string(512, '\0') + pictNoPreamble + std::string(100, '\0');
  std::string pictAt10(600, '\0');
  pictAt10.replace(10, 3, "\x00\x11\x01", 3);
  struct Case {
    std::string bytes;
    PictType kind;
  };
  const std::vector<Case> cases = {
      {"", kPictUnknown},
      {"BMxyz", kPictBMP},
      {"CI", kPictBMP},
      {std::string("\xFF\xD8\xFF\xE0", 4), kPictJPEG},
      {std::string("\xFF\xD8\x00", 3), kPictUnknown},
      {std::string("II*\0", 4), kPictTIFF},
      {std::string("MM\0*", 4), kPictTIFF},
      {pictNoPreamble, kPictUnknown},  // the PICT test needs more than 540 bytes
      {pict, kPictMac},
      {pictAt10, kPictMac},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPictureType(c.bytes.data(), uint32_t(c.bytes.size())), c.kind) << c.bytes;
}

TEST(PictureConversion, GetPictureTypeOfAFile) {
  const test::TempFolder folder;
  const std::filesystem::path dir = folder.path();
  const std::string bmp = Bmp(40, 40);  // longer than the 1024 bytes read
  std::filesystem::path path = dir / "picture.bmp";
  std::ofstream(path, std::ios::binary) << bmp;
  std::filesystem::path empty = dir / "empty.bin";
  std::ofstream(empty, std::ios::binary).flush();

  EXPECT_EQ(GetPictureType(smart_ptr<I_Location>(CreateDiskLocation(path.string().c_str()))), kPictBMP);
  EXPECT_EQ(GetPictureType(smart_ptr<I_Location>(CreateDiskLocation(empty.string().c_str()))), kPictUnknown);
  try {
    GetPictureType(smart_ptr<I_Location>(CreateDiskLocation((dir / "missing.bmp").string().c_str())));
    FAIL();
  } catch (const xException& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_OS_FILE_NOT_FOUND);
  }
}

TEST(PictureConversion, AnyToDibAndBack) {
  const std::string bmp = Bmp(7, 3);
  uint32_t bmpLength = 0;
  Dib dib(ConvertAny2DIB(bmp.data(), uint32_t(bmp.size()), bmpLength));
  ASSERT_TRUE(dib);
  EXPECT_EQ(bmpLength, GlobalSize(dib.get()) + 14);

  uint32_t len = 0;
  Buffer again = Own(ConvertDIB2BMP(dib.get(), len));
  EXPECT_EQ(len, bmpLength);
  EXPECT_EQ(std::string(again.get(), len), bmp);

  char* out = nullptr;
  ASSERT_TRUE(ConvertDIB2JPEG(dib.get(), 80, out, len));
  Buffer jpeg = Own(out);
  EXPECT_EQ(GetPictureType(jpeg.get(), len), kPictJPEG);
  EXPECT_FALSE(GlobalUnlock(dib.get()));  // left unlocked

  out = nullptr;
  ASSERT_TRUE(ConvertDIB2TIFF(dib.get(), 50, out, len));
  Buffer tiff = Own(out);
  EXPECT_EQ(GetPictureType(tiff.get(), len), kPictTIFF);
  Dib fromTiff(ConvertAny2DIB(tiff.get(), len));
  ASSERT_TRUE(fromTiff);
  EXPECT_EQ(GlobalSize(fromTiff.get()), GlobalSize(dib.get()));
}

TEST(PictureConversion, DibToPictReportsTheWrittenLength) {
  Dib dib(ConvertAny2DIB(Bmp(100, 4).data(), uint32_t(Bmp(100, 4).size())));
  ASSERT_TRUE(dib);
  char* out = nullptr;
  uint32_t len = 0;
  ASSERT_TRUE(ConvertDIB2PICT(dib.get(), out, len));
  Buffer pict = Own(out);
  // 122 header bytes, four rows with 2-byte counts, the end opcode.
  EXPECT_GT(len, 122u + 4 * 2 + 2);
  EXPECT_EQ(uint8_t(pict[len - 2]), 0x00);
  EXPECT_EQ(uint8_t(pict[len - 1]), 0xFF);
  uint32_t bmpLen = 0;
  Buffer back = Own(ConvertPICT2BMP(pict.get(), len, bmpLen));
  EXPECT_EQ(GetPictureType(back.get(), bmpLen), kPictBMP);

  // A caller's buffer that is too small is refused rather than overrun.
  std::vector<char> small(64);
  char* into = small.data();
  uint32_t room = uint32_t(small.size());
  EXPECT_FALSE(ConvertDIB2PICT(dib.get(), into, room));
  std::vector<char> big(len);
  into = big.data();
  room = uint32_t(big.size());
  ASSERT_TRUE(ConvertDIB2PICT(dib.get(), into, room));
  EXPECT_EQ(room, len);
  EXPECT_EQ(std::memcmp(big.data(), pict.get(), len), 0);

  char* none = nullptr;
  EXPECT_FALSE(ConvertDIB2PICT(nullptr, none, len));
  int notABlock[16] = {};
  EXPECT_FALSE(ConvertDIB2PICT(notABlock, none, len));
}

TEST(PictureConversion, AnyToJpegTiffPict) {
  const std::string bmp = Bmp(5, 5);
  uint32_t len = 0;
  Buffer jpeg = Own(ConvertAny2JPEG(bmp.data(), uint32_t(bmp.size()), 90, len));
  EXPECT_EQ(GetPictureType(jpeg.get(), len), kPictJPEG);
  Buffer tiff = Own(ConvertAny2TIFF(bmp.data(), uint32_t(bmp.size()), len));
  EXPECT_EQ(GetPictureType(tiff.get(), len), kPictTIFF);
  EXPECT_EQ(pictkit::DecodeTiff(pictkit::Bytes(reinterpret_cast<uint8_t*>(tiff.get()), len)).width, 5u);
  Buffer pict = Own(ConvertAny2PICT(bmp.data(), uint32_t(bmp.size()), len));
  EXPECT_EQ(pictkit::DecodePict(pictkit::Bytes(reinterpret_cast<uint8_t*>(pict.get()), len)).height, 5u);
}

TEST(PictureConversion, LeadInBeforeThePictureIsSkipped) {
  const std::string bmp = Bmp(2, 2);
  Dib dib(ConvertAny2DIB((std::string(24, 'x') + bmp).data(), uint32_t(24 + bmp.size())));
  EXPECT_TRUE(dib);
  EXPECT_EQ(ConvertAny2DIB("nothing here at all, really", 27), nullptr);
}

TEST(PictureConversion, PixMaps) {
  const std::string bmp = Bmp(3, 2);
  uint8_t* pixels = nullptr;
  uint32_t w = 0, h = 0, depth = 0;
  ASSERT_TRUE(CreatePixMapFromMemory(bmp.data(), uint32_t(bmp.size()), pixels, w, h, depth));
  std::unique_ptr<uint8_t[], void (*)(uint8_t*)> owned(pixels, [](uint8_t* p) { ReleasePaintlibBuffer(p); });
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(depth, 32u);
  std::vector<uint8_t> raw = RawPixels(3, 2);
  // Alpha, red, green, blue from blue, green, red, alpha.
  EXPECT_EQ(pixels[0], raw[3]);
  EXPECT_EQ(pixels[1], raw[2]);
  EXPECT_EQ(pixels[2], raw[1]);
  EXPECT_EQ(pixels[3], raw[0]);

  char* out = nullptr;
  uint32_t len = 0;
  ASSERT_TRUE(ConvertPixMap2JPEG(pixels, w, h, 32, 75, out, len));
  Buffer jpeg = Own(out);
  EXPECT_EQ(GetPictureType(jpeg.get(), len), kPictJPEG);
  for (uint32_t d : {8u, 16u, 24u})
    EXPECT_EQ(ErrorCode([&] { ConvertPixMap2JPEG(pixels, w, h, d, 75, out, len); }),
              ERR_PICTURE_UNKNOWN_TYPE);
}

TEST(PictureConversion, FailuresBecomePictureErrors) {
  uint32_t len = 0;
  const std::string junk(64, 'q');
  EXPECT_EQ(ErrorCode([&] { ConvertAny2JPEG(junk.data(), uint32_t(junk.size()), 80, len); }),
            ERR_PICTURE_UNKNOWN_TYPE);
  std::string cut = Bmp(4, 4).substr(0, 60);
  try {
    ConvertAny2TIFF(cut.data(), uint32_t(cut.size()), len);
    FAIL();
  } catch (const xPictureError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_PICTURE_UNKNOWN_ERROR);
    EXPECT_EQ(e.get_Param(1), String(std::to_string(pictkit::EndOfData).c_str()));
  }
  EXPECT_EQ(ErrorCode([&] { ConvertPICT2BMP(junk.data(), uint32_t(junk.size()), len); }),
            ERR_PICTURE_UNKNOWN_ERROR);
  EXPECT_EQ(ErrorCode([&] { ConvertDIB2BMP(nullptr, len); }), ERR_PICTURE_UNKNOWN_ERROR);
  char* out = nullptr;
  EXPECT_FALSE(ConvertRAW2JPEG(nullptr, 2, 2, out, len));
  EXPECT_FALSE(ConvertDIB2JPEG(nullptr, 80, out, len));
}

TEST(PictureConversion, RawPicturesKeepTheirPixels) {
  std::vector<uint8_t> raw = RawPixels(4, 3);
  char* out = nullptr;
  uint32_t len = 0;
  ASSERT_TRUE(ConvertRAW2TIFF(raw.data(), 4, 3, out, len));
  Buffer tiff = Own(out);
  pictkit::Bitmap b = pictkit::DecodeTiff(pictkit::Bytes(reinterpret_cast<uint8_t*>(tiff.get()), len));
  EXPECT_EQ(b.pixels, raw);
}

}  // namespace
}  // namespace tqr
