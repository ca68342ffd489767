#include "zshared/foundation/encoding/bit_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/kernel_strings.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

TEST(BitString, BytesToBits) {
  const uint8_t bytes[] = {0x01, 0x80};
  char16_t buffer[16];
  uint32_t length = 2;
  DataToBinString(bytes, buffer, length);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(std::u16string(buffer, 16), u"0000000110000000");
  const uint8_t a5 = 0xA5;
  length = 1;
  DataToBinString(&a5, buffer, length);
  EXPECT_EQ(std::u16string(buffer, 8), u"10100101");
  length = 1;
  DataToBinString(nullptr, buffer, length);
  EXPECT_EQ(length, 1u);
}

TEST(BitString, StringForm) {
  const uint8_t bytes[] = {0xA5, 0x01};
  EXPECT_EQ(DataToBinString(bytes, 2), String(u"1010010100000001"));
  EXPECT_TRUE(DataToBinString(nullptr, 3).isEmpty());
}

TEST(BitString, BitsToBytes) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  const Case cases[] = {{"10100101", "\xA5"},
                        {"1x1x0000", "\xA0"},
                        {"101", ""},
                        {"0000000111111111", "\x01\xFF"},
                        {"111111110", "\xFF"}};
  for (const Case& c : cases) {
    uint32_t length = static_cast<uint32_t>(std::char_traits<char>::length(c.text));
    std::unique_ptr<uint8_t[]> narrow(DataFromBinString(c.text, length));
    ASSERT_TRUE(narrow);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(narrow.get()), length), c.bytes) << c.text;

    std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    length = static_cast<uint32_t>(wide.size());
    std::unique_ptr<uint8_t[]> fromWide(DataFromBinString(wide.c_str(), length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fromWide.get()), length), c.bytes) << c.text;

    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    length = static_cast<uint32_t>(wide.size());
    DataFromBinString(wide.c_str(), buffer, length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), c.bytes) << c.text;
  }
  uint32_t length = 8;
  EXPECT_EQ(DataFromBinString(static_cast<const char*>(nullptr), length), nullptr);
}

}  // namespace
}  // namespace tqr
