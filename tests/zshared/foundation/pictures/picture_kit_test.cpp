// The picture kit: every encoder's output decodes back, the PICT writer's bytes,
// and corrupt or truncated input of every reader fails with KitError.
#include "zshared/foundation/pictures/picture_kit.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "zshared/foundation/pictures/dib_layout.h"
#include "zshared/foundation/pictures/pict_layout.h"

namespace tqr::pictkit {
namespace {

Bitmap Gradient(uint32_t w, uint32_t h, bool alpha = false) {
  Bitmap b(w, h, alpha);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = b.row(y) + x * 4;
      p[0] = uint8_t(x * 7);
      p[1] = uint8_t(y * 13);
      p[2] = uint8_t(x + y);
      p[3] = alpha ? uint8_t(255 - x) : 0xFF;
    }
  return b;
}

std::vector<uint8_t> Pict(const Bitmap& b) {
  std::vector<uint8_t> out(PictWorstCaseSize(b.width, b.height));
  out.resize(WritePict(b, out.data(), out.size()));
  return out;
}

std::vector<uint8_t> Png(const Bitmap& b) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = b.width;
  image.height = b.height;
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, b.pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, b.pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

struct Codec {
  const char* name;
  Kind kind;
  std::function<std::vector<uint8_t>(const Bitmap&)> encode;
  bool lossless;
};

const std::vector<Codec>& Codecs() {
  static const std::vector<Codec> codecs = {
      {"bmp", Kind::Bmp, [](const Bitmap& b) { return EncodeBmp(b); }, true},
      {"tiff", Kind::Tiff, [](const Bitmap& b) { return EncodeTiff(b, 0); }, true},
      {"tiff-packbits", Kind::Tiff, [](const Bitmap& b) { return EncodeTiff(b, 32773); }, true},
      {"pict", Kind::Pict, Pict, true},
      {"png", Kind::Png, Png, true},
      {"jpeg", Kind::Jpeg, [](const Bitmap& b) { return EncodeJpeg(b, 95); }, false},
  };
  return codecs;
}

TEST(PictureKit, EveryEncodingDecodesBack) {
  for (bool alpha : {false, true}) {
    Bitmap src = Gradient(37, 11, alpha);
    for (const Codec& c : Codecs()) {
      SCOPED_TRACE(c.name);
      std::vector<uint8_t> bytes = c.encode(src);
      ASSERT_FALSE(bytes.empty());
      EXPECT_EQ(Sniff(bytes), c.kind);
      Bitmap back = DecodeAny(bytes);
      ASSERT_EQ(back.width, src.width);
      ASSERT_EQ(back.height, src.height);
      int worst = 0;
      for (size_t i = 0; i < src.pixels.size(); ++i) {
        if (i % 4 == 3 && (c.kind == Kind::Pict || c.kind == Kind::Jpeg)) continue;  // no alpha kept
        worst = std::max(worst, std::abs(int(src.pixels[i]) - int(back.pixels[i])));
      }
      EXPECT_LE(worst, c.lossless ? 0 : 40);
    }
  }
}

TEST(PictureKit, DibRoundTripKeepsAlphaOnlyWhenPresent) {
  Bitmap opaque = Gradient(5, 3);
  for (size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 0;
  Bitmap back = DecodeDib(EncodeDib(opaque));
  EXPECT_FALSE(back.hasAlpha);
  EXPECT_EQ(back.pixels[3], 0xFF);

  Bitmap withAlpha = Gradient(5, 3, true);
  Bitmap back2 = DecodeDib(EncodeDib(withAlpha));
  EXPECT_TRUE(back2.hasAlpha);
  EXPECT_EQ(back2.pixels, withAlpha.pixels);
}

// A hand-made DIB with a header, an optional palette or masks, and rows.
std::vector<uint8_t> MakeDib(int32_t w, int32_t h, uint16_t bpp, uint32_t compression,
                             std::vector<uint32_t> extra, std::vector<uint8_t> rows) {
  std::vector<uint8_t> d;
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i)));
  };
  auto le16 = [&](uint16_t v) {
    d.push_back(uint8_t(v));
    d.push_back(uint8_t(v >> 8));
  };
  le32(40);
  le32(uint32_t(w));
  le32(uint32_t(h));
  le16(1);
  le16(bpp);
  le32(compression);
  le32(0);
  le32(0);
  le32(0);
  le32(bpp <= 8 ? uint32_t(extra.size()) : 0);
  le32(0);
  for (uint32_t e : extra) le32(e);
  d.insert(d.end(), rows.begin(), rows.end());
  return d;
}

TEST(PictureKit, DibVariantsDecode) {
  struct Case {
    const char* name;
    std::vector<uint8_t> dib;
    std::vector<uint8_t> firstTwoPixels;  // BGRA of the top row's first two pixels
  };
  const std::vector<Case> cases = {
      // 8-bit palette, bottom-up: top row is the second row stored.
      {"8-bit",
       MakeDib(2, 2, 8, 0, {0x000000FF, 0x0000FF00}, {0, 0, 0, 0, 1, 0, 0, 0}),
       {0, 255, 0, 255, 255, 0, 0, 255}},
      {"1-bit top-down",
       MakeDib(2, -1, 1, 0, {0x00000000, 0x00FFFFFF}, {0x40, 0, 0, 0}),
       {0, 0, 0, 255, 255, 255, 255, 255}},
      {"4-bit", MakeDib(2, 1, 4, 0, {0, 0x00112233}, {0x01, 0, 0, 0}), {0, 0, 0, 255, 0x33, 0x22, 0x11, 255}},
      {"24-bit", MakeDib(2, 1, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0}), {1, 2, 3, 255, 4, 5, 6, 255}},
      {"16-bit 555", MakeDib(2, 1, 16, 0, {}, {0x1F, 0x00, 0x00, 0x7C}), {255, 0, 0, 255, 0, 0, 255, 255}},
      {"16-bit 565 fields",
       MakeDib(2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0x00, 0xF8}),
       {0, 255, 0, 255, 0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b = DecodeDib(c.dib);
    ASSERT_GE(b.pixels.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(b.pixels.begin(), b.pixels.begin() + 8), c.firstTwoPixels);
  }
}

TEST(PictureKit, BmpFileHeaderPointsAtRows) {
  std::vector<uint8_t> dib = MakeDib(1, 1, 8, 0, {0x00102030, 0}, {1, 0, 0, 0});
  std::vector<uint8_t> bmp = BmpFromDib(dib);
  ASSERT_EQ(bmp.size(), dib.size() + dib::kFileHeaderSize);
  EXPECT_EQ(bmp[10], dib::kFileHeaderSize + 40 + 8);  // after the two palette entries
  EXPECT_EQ(DecodeBmp(bmp).pixels, DecodeDib(dib).pixels);
}

TEST(PictureKit, PictHeaderAndSolidRow) {
  Bitmap b(2, 1, false);
  for (size_t i = 0; i < 8; i += 4) {
    b.pixels[i] = 0x30;
    b.pixels[i + 1] = 0x20;
    b.pixels[i + 2] = 0x10;
  }
  std::vector<uint8_t> p = Pict(b);
  const std::vector<uint8_t> head = {0, 0,    0,    0,    0,    0,    0,    1,    0,
                                     2, 0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE};
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + head.size()), head);
  EXPECT_EQ(p[52], 0x00);
  EXPECT_EQ(p[53], 0x9A);
  EXPECT_EQ(p[58], 0x80);  // row bytes 8 with the pixel-map flag
  EXPECT_EQ(p[59], 0x08);
  EXPECT_EQ(p[77], 0x00);  // resolution as the integer 72
  EXPECT_EQ(p[79], 0x48);
  // One row: count 6, then each component as a run of two.
  const std::vector<uint8_t> row = {6, 0xFF, 0x10, 0xFF, 0x20, 0xFF, 0x30};
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 122, p.begin() + 129), row);
  // 129 is odd: a filler byte, then the end opcode.
  const std::vector<uint8_t> tail = {0x00, 0x00, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 129, p.end()), tail);
}

TEST(PictureKit, PictComponentPacking) {
  struct Case {
    std::vector<uint8_t> red;
    std::vector<uint8_t> packed;
  };
  const std::vector<Case> cases = {
      {{1, 2, 2, 2}, {0x03, 1, 2, 2, 2}},  // a run cannot start inside a literal group
      {{2, 2, 2, 1}, {0xFE, 2, 0x00, 1}},
      {{9}, {0x00, 9}},
  };
  for (const Case& c : cases) {
    Bitmap b(uint32_t(c.red.size()), 1, false);
    for (size_t x = 0; x < c.red.size(); ++x) b.pixels[x * 4 + 2] = c.red[x];
    std::vector<uint8_t> p = Pict(b);
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 123, p.begin() + 123 + c.packed.size()), c.packed);
  }
}

TEST(PictureKit, PictLongGroupsAndWideRows) {
  Bitmap flat(300, 1, false);  // runs longer than 127 split; 1200 row bytes need 2-byte counts
  std::vector<uint8_t> p = Pict(flat);
  // Each component: 127 + 127 + 46 → three runs of two bytes.
  EXPECT_EQ(p[122], 0);
  EXPECT_EQ(p[123], 18);
  EXPECT_EQ(p[124], uint8_t(257 - 127));
  Bitmap back = DecodePict(p);
  EXPECT_EQ(back.width, 300u);

  Bitmap hundred = Gradient(100, 2);
  std::vector<uint8_t> q = Pict(hundred);
  Bitmap back2 = DecodePict(q);
  EXPECT_EQ(back2.pixels, hundred.pixels);
}

TEST(PictureKit, PictWriterChecksItsBuffer) {
  std::mt19937 rng(7);
  Bitmap noise(130, 3, false);
  for (auto& v : noise.pixels) v = uint8_t(rng());
  size_t worst = PictWorstCaseSize(130, 3);
  std::vector<uint8_t> buf(worst);
  size_t n = WritePict(noise, buf.data(), buf.size());
  ASSERT_GT(n, 0u);
  EXPECT_LE(n, worst);
  EXPECT_EQ(WritePict(noise, buf.data(), n - 1), 0u);
  EXPECT_EQ(WritePict(Bitmap(pict::kMaxWidth + 1, 1, false), buf.data(), buf.size()), 0u);
}

TEST(PictureKit, PictWithPreambleDecodes) {
  Bitmap src = Gradient(4, 4);
  std::vector<uint8_t> p = Pict(src);
  p.insert(p.begin(), 512, 0);
  EXPECT_EQ(Sniff(p), Kind::Pict);
  EXPECT_EQ(DecodeAny(p).pixels, src.pixels);
}

TEST(PictureKit, UnknownBytesAreUnknownType) {
  std::vector<uint8_t> junk(600, 0x42);
  try {
    DecodeAny(junk);
    FAIL();
  } catch (const KitError& e) {
    EXPECT_EQ(e.code(), UnknownFileType);
  }
}

bool WellFormed(const Bitmap& b) {
  return b.width > 0 && b.height > 0 && b.pixels.size() == size_t(b.width) * b.height * 4;
}

// Where the scan data of a JPEG begin: after the start-of-scan segment.
size_t JpegScanStart(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
  ADD_FAILURE() << "no start of scan";
  return jpeg.size();
}

// Every prefix of a valid picture. Too short to be recognised, it is of no
// known type; past that, it fails with the format's error until the cut keeps
// enough to decode. The sanitizers catch any read outside the input.
TEST(PictureKit, TruncatedInputFailsWithItsFormatsError) {
  enum class Whole { Never, Always, Maybe };
  struct Case {
    const char* codec;
    size_t sniffBytes;  // shorter cuts are of no known type
    int code;           // the error of a longer cut that does not decode
    Whole whole;        // whether cuts from wholeFrom on decode to the whole picture
    std::function<size_t(const std::vector<uint8_t>&)> wholeFrom;
  };
  auto none = [](const std::vector<uint8_t>& good) { return good.size(); };
  const Case cases[] = {
      {"bmp", 2, EndOfData, Whole::Never, none},
      {"tiff", 4, BadFormat, Whole::Never, none},
      {"tiff-packbits", 4, BadFormat, Whole::Never, none},
      {"pict", 14, EndOfData, Whole::Never, none},
      // Only the end chunk lost: every pixel is there.
      {"png", 8, BadFormat, Whole::Always, [](const std::vector<uint8_t>& good) { return good.size() - 12; }},
      // Cut inside the scan data, the decoder may fill in the missing rows.
      {"jpeg", 3, BadFormat, Whole::Maybe, JpegScanStart},
  };
  Bitmap src = Gradient(9, 5, true);
  for (const Case& c : cases) {
    const auto codec = std::find_if(Codecs().begin(), Codecs().end(),
                                    [&](const Codec& k) { return std::string(k.name) == c.codec; });
    ASSERT_NE(codec, Codecs().end()) << c.codec;
    const std::vector<uint8_t> good = codec->encode(src);
    const size_t wholeFrom = c.wholeFrom(good);
    ASSERT_LE(wholeFrom, good.size()) << c.codec;
    int decoded = 0;
    for (size_t len = 0; len < good.size(); len += (len < 200 ? 1 : 17)) {
      const std::string where = std::string(c.codec) + " cut to " + std::to_string(len);
      const bool mayDecode = len >= wholeFrom && c.whole != Whole::Never;
      const int code = len < c.sniffBytes ? UnknownFileType : c.code;
      try {
        Bitmap b = DecodeAny(std::vector<uint8_t>(good.begin(), good.begin() + len));
        ++decoded;
        EXPECT_TRUE(mayDecode) << where << " decoded";
        EXPECT_EQ(b.width, src.width) << where;
        EXPECT_EQ(b.height, src.height) << where;
        EXPECT_TRUE(WellFormed(b)) << where;
        if (codec->lossless && mayDecode) {
          EXPECT_EQ(b.pixels, src.pixels) << where;
        }
      } catch (const KitError& e) {
        EXPECT_FALSE(mayDecode && c.whole == Whole::Always) << where << ": " << e.what();
        EXPECT_EQ(e.code(), code) << where << ": " << e.what();
      } catch (const std::exception& e) {
        ADD_FAILURE() << where << ": not a picture error: " << e.what();
      }
    }
    if (c.whole == Whole::Always) {
      EXPECT_GT(decoded, 0) << c.codec;
    }
  }
}

// Random damage past the signature either fails with a picture error of
// damaged data or decodes to a well-formed bitmap; a PNG's checksums catch
// every damage.
TEST(PictureKit, DamagedInputFailsWithAPictureErrorOrDecodesWellFormed) {
  struct Case {
    const char* codec;
    bool mayDecode;
  };
  const Case cases[] = {{"bmp", true},  {"tiff", true}, {"tiff-packbits", true},
                        {"pict", true}, {"png", false}, {"jpeg", true}};
  const std::set<int> damageCodes = {BadFormat, FormatNotSupported, UnknownFileType, NoMemory, EndOfData};
  Bitmap src = Gradient(9, 5, true);
  std::mt19937 rng(42);
  for (const Case& c : cases) {
    const auto codec = std::find_if(Codecs().begin(), Codecs().end(),
                                    [&](const Codec& k) { return std::string(k.name) == c.codec; });
    ASSERT_NE(codec, Codecs().end()) << c.codec;
    const std::vector<uint8_t> good = codec->encode(src);
    int refused = 0;
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> bad = good;
      std::string where = std::string(c.codec) + " round " + std::to_string(round) + ", bytes";
      for (int k = 0; k < 4; ++k) {
        const size_t at = 8 + rng() % (bad.size() - 8);
        bad[at] = uint8_t(rng());
        where += " " + std::to_string(at);
      }
      try {
        Bitmap b = DecodeAny(bad);
        EXPECT_TRUE(c.mayDecode) << where << " decoded";
        EXPECT_TRUE(WellFormed(b)) << where << ": " << b.width << "x" << b.height << ", " << b.pixels.size();
      } catch (const KitError& e) {
        ++refused;
        EXPECT_TRUE(damageCodes.count(e.code())) << where << ": code " << e.code() << ", " << e.what();
        if (!c.mayDecode) {
          EXPECT_EQ(e.code(), BadFormat) << where << ": " << e.what();
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << where << ": not a picture error: " << e.what();
      }
    }
    EXPECT_GT(refused, 0) << c.codec << ": no damage was noticed";
  }
}

}  // namespace
}  // namespace tqr::pictkit
