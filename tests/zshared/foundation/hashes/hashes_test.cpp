#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/kernel_strings.h"
#include "zshared/foundation/hashes/crc32.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/hashes/md5.h"
#include "zshared/foundation/hashes/murmur_hash.h"
#include "zshared/foundation/hashes/random.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

uint32_t Murmur(const std::string& s) {
  MurMurHash h;
  h.Add(s.data(), static_cast<int32_t>(s.size()));
  return h.Calculate();
}

TEST(MurMurHash, KnownValues) {
  EXPECT_EQ(Murmur(""), 0u);
  EXPECT_EQ(Murmur("abc"), 0x11589F67u);
  EXPECT_EQ(Murmur("The quick brown fox jumps over the lazy dog"), 0x53E1B5E5u);
}

TEST(MurMurHash, PiecewiseEqualsWholeForEverySplit) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const uint32_t whole = Murmur(text);
  for (size_t a = 0; a <= text.size(); ++a) {
    for (size_t b = a; b <= text.size(); ++b) {
      MurMurHash h;
      h.Add(text.data(), static_cast<int32_t>(a));
      h.Add(text.data() + a, static_cast<int32_t>(b - a));
      h.Add(text.data() + b, static_cast<int32_t>(text.size() - b));
      ASSERT_EQ(h.Calculate(), whole) << a << "," << b;
    }
  }
}

TEST(MurMurHash, CalculateResetsToSeedZero) {
  MurMurHash h;
  h.Add("abc", 3);
  EXPECT_EQ(h.Calculate(), 0x11589F67u);
  h.Add("ab", 2);
  h.Add("c", 1);
  EXPECT_EQ(h.Calculate(), 0x11589F67u);
  EXPECT_EQ(h.Calculate(), 0u);
}

TEST(MurMurHash, StringsHashTheirWholeUtf8Form) {
  EXPECT_EQ(GetMurMurHash(String(u"abc")), 0x11589F67u);
  EXPECT_EQ(GetMurMurHash(String(u"Gr\u00FC\u00DFe")), 0x45597984u);
  // Texts that differ only after their first length-in-units bytes differ.
  EXPECT_NE(GetMurMurHash(String(u"\u00E9a")), GetMurMurHash(String(u"\u00E9b")));
}

TEST(CRC32, CheckValues) {
  EXPECT_EQ(CRC32("123456789", 9), 0xFC891918u);
  EXPECT_EQ(CRC32("abc", 3), 0x648CBB73u);
  EXPECT_EQ(CRC32("abc", 0), 0u);
  EXPECT_EQ(CRC32(nullptr, 5), 0u);
}

// Bit by bit, straight from the definition.
uint32_t ReferenceCrc(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return ~crc;
}

TEST(CRC32, WordStepsAgreeWithBitwiseForEveryTailAndStart) {
  std::string data;
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<char>(i * 97 + 13));
  // Every start inside a word as well: the steps read unaligned words; past
  // 64 bytes the input folds in blocks, every tail after them is covered.
  for (size_t start = 0; start < 8; ++start)
    for (size_t n = 1; start + n <= data.size(); ++n)
      EXPECT_EQ(CRC32(data.data() + start, static_cast<uint32_t>(n)), ReferenceCrc(data.substr(start, n)))
          << "start " << start << ", length " << n;
}

TEST(CRC32, AJournalPageAgreesWithBitwise) {
  std::string page(4096, '\0');
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>((i * 2654435761u) >> 13);
  EXPECT_EQ(CRC32(page.data(), static_cast<uint32_t>(page.size())), ReferenceCrc(page));
  std::string const zeros(4096, '\0');
  EXPECT_EQ(CRC32(zeros.data(), static_cast<uint32_t>(zeros.size())), ReferenceCrc(zeros));
}

TEST(CRC32, PagesEndingInZerosAgreeWithBitwise) {
  // Pages filled part way: the zeros behind the content and the content in
  // lanes of either width, ending anywhere inside a block or a lane.
  for (size_t length : {64u, 128u, 200u, 4060u, 4088u, 4096u, 70000u})
    for (size_t content :
         {0u, 1u, 15u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 2047u, 4031u, 4032u, 4033u, 4095u, 69999u}) {
      if (content > length) continue;
      std::string page(length, '\0');
      for (size_t i = 0; i < content; ++i) page[i] = static_cast<char>(((i + 1) * 2654435761u) >> 11 | 1);
      EXPECT_EQ(CRC32(page.data(), static_cast<uint32_t>(length)), ReferenceCrc(page))
          << "length " << length << ", content " << content;
    }
}

std::string Md5Hex(const std::string& s) {
  uint8_t digest[16];
  Md5Digest(s.data(), s.size(), digest);
  std::string hex;
  for (uint8_t b : digest) hex += sHex[b];
  return hex;
}

TEST(MD5, DigestsAcrossPaddingBoundaries) {
  EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"), "9E107D9D372BB6826BD81D3542A419D6");
  EXPECT_EQ(Md5Hex(std::string(55, 'a')), "EF1772B6DFF9A122358552954AD0DF65");
  EXPECT_EQ(Md5Hex(std::string(56, 'a')), "3B0C8AC703F828B04C6C197006D17218");
  EXPECT_EQ(Md5Hex(std::string(64, 'a')), "014842D480B571495A4A0363793F7367");
}

TEST(MD5, StringsDigestTheirWholeUtf8Form) {
  char out[33] = {};
  GetMD5(String(), out);
  EXPECT_STREQ(out, "D41D8CD98F00B204E9800998ECF8427E");
  GetMD5(String(u"Gr\u00FC\u00DFe"), out);
  EXPECT_STREQ(out, "49C5F675B49037B6044B803AC9D1A6D7");
  char other[33] = {};
  GetMD5(String(u"Gr\u00FC\u00DFx"), other);
  EXPECT_STRNE(out, other);
}

TEST(HexText, StringForms) {
  const uint8_t bytes[] = {0x0A, 0xFF};
  EXPECT_EQ(DataToHexString_Simple(bytes, 2), String(u"0A FF"));
  EXPECT_EQ(DataToHexString(bytes, 2, true, 0).length(), 2 + 50);
}

TEST(Random, SequenceFromSeeds) {
  smart_ptr<Random> generator(new Random());
  generator->Init(1, 2);
  EXPECT_DOUBLE_EQ(generator->Value(), 5.0 / 1073741823.0);
  EXPECT_DOUBLE_EQ(generator->Value(), ((5u * 3 + 40) % 0x3FFFFFFFu) / 1073741823.0);
  Random a, b;
  a.Init(0x7FFFFFFF, 12345);
  b.Init(0x7FFFFFFF, 12345);
  for (int i = 0; i < 1000; ++i) {
    double v = a.Value();
    ASSERT_EQ(v, b.Value());
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
  Random clock;
  clock.Init();
  double v = clock.Value();
  EXPECT_GE(v, 0.0);
  EXPECT_LT(v, 1.0);
  Random unseeded;
  EXPECT_DOUBLE_EQ(unseeded.Value(), 0.0);
  EXPECT_EQ(generator->QueryInterface(1), static_cast<I_Unknown*>(generator.get()));
  EXPECT_EQ(generator->QueryInterface(2), nullptr);
}

TEST(HexText, SimpleForm) {
  const uint8_t bytes[] = {0x0A, 0xFF};
  EXPECT_EQ(DataToHexText_Simple(bytes, 2), "0A FF");
  EXPECT_EQ(DataToHexText_Simple(bytes, 0), "");
  // Every byte's text is two upper-case digits that read back as the byte.
  for (unsigned b = 0; b < 256; ++b) {
    const std::string text = sHex[b];
    ASSERT_EQ(text.size(), 2u) << b;
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << b;
    EXPECT_EQ(std::stoul(text, nullptr, 16), b) << text;
  }
}

TEST(HexText, DumpLinesWithAndWithoutTextColumn) {
  uint8_t bytes[17];
  for (int i = 0; i < 17; ++i) bytes[i] = static_cast<uint8_t>('a' + i);
  bytes[3] = 0x01;

  const std::string withText = DataToHexText(bytes, 17, true, 0);
  const size_t firstEnd = withText.find('\n');
  ASSERT_EQ(firstEnd, 65u);  // 66 characters with the line feed
  EXPECT_EQ(withText.substr(48, 18), "\tabc.efghijklmnop\n");
  EXPECT_EQ(withText.substr(66), "71 " + std::string(45, ' ') + "\tq\n");
  EXPECT_EQ(withText.size(), 17u + 2 * 50);

  const std::string plain = DataToHexText(bytes, 17, false, 2);
  EXPECT_EQ(plain.size(), 17u * 3 + 3 * 2);
  EXPECT_EQ(plain.substr(0, 6), "\t\t\t61 ");
  EXPECT_EQ(plain.substr(3 + 45, 4), "70\n\t");
  EXPECT_EQ(plain.substr(plain.size() - 6), "\t\t\t71\n");
  EXPECT_EQ(DataToHexText(bytes, 0, true, 1), "");
}

TEST(HexText, ReadBackSkipsSpaceAndDropsLoneDigit) {
  struct Case {
    const char* text;
    uint32_t length;
    std::string bytes;
  };
  const Case cases[] = {
      {"0A  0B  FF", 10, "\x0A\x0B\xFF"},
      {"0A  0B  F", 9, "\x0A\x0B"},
      {"0 A\n0B", 6, "\x0A\x0B"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    uint32_t length = c.length;
    std::unique_ptr<uint8_t[]> bytes(DataFromHexString(c.text, length));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), length), c.bytes) << c.text;

    std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    length = c.length;
    std::unique_ptr<uint8_t[]> wideBytes(DataFromHexString(wide.c_str(), length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wideBytes.get()), length), c.bytes) << c.text;
  }
  uint32_t length = 7;
  EXPECT_EQ(DataFromHexString(static_cast<const char*>(nullptr), length), nullptr);
  EXPECT_EQ(length, 7u);
  const uint8_t all[] = {0x00, 0x7F, 0x80, 0xFE, 0xFF};
  std::string text = DataToHexText(all, 5, false, 0);
  length = static_cast<uint32_t>(text.size());
  std::unique_ptr<uint8_t[]> back(DataFromHexString(text.c_str(), length));
  ASSERT_EQ(length, 5u);
  EXPECT_EQ(0, std::memcmp(back.get(), all, 5));
}

}  // namespace
}  // namespace tqr
