// Hostile inputs for the text import fuzz entry, so every test run
// exercises it: empty and cut files, stray signatures, unterminated quotes,
// overlong values and lines, and cut or garbled copies of a sound text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/tables/text_import_fuzz_entry.h"
#include "support/kernel_environment.h"
#include "zkernel/maintenance/exchange/text_encoding.h"

namespace tqr {
namespace {

int Feed(uint8_t options, std::string const& text) {
  std::vector<uint8_t> bytes(1, options);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return fuzz::FuzzTextImport(bytes.data(), bytes.size());
}

std::string const kSound =
    "\xEF\xBB\xBF\"n\",\"s\",\"d\",\"b\",\"x\"\r\n"
    "1,\"plain\",2024-02-29,6162,1.5\r\n"
    ",\"with \\\"quotes\\\", commas\r\nand lines\",,,\r\n"
    "-3,\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\",01/02/2024,ff00,NULL\r\n";

TEST(TextImportFuzzSeeds, HostileFilesAreReadOrRefused) {
  struct Seed {
    char const* name;
    uint8_t options;
    std::string text;
  };
  std::vector<Seed> const seeds = {
      {"empty", 0, ""},
      {"a UTF-8 signature alone", 0, "\xEF\xBB\xBF"},
      {"a UTF-16 signature and one byte", 0,
       "\xFF\xFE"
       "1"},
      {"big-endian named, odd bytes", 6, std::string("\0001\0,\0", 5)},
      {"only delimiters", 0, ",,,,\n\n\n,,\n"},
      {"an unterminated quote", 0, "1,\"abc"},
      {"quotes and backslashes only", 0, "\"\\\"\\\"\"\"\\\\\"\"\n\""},
      {"a value past the limit", 0, "1,\"" + std::string(70000, 'v') + "\"\n2\n"},
      {"an unquoted value past the limit", 0, std::string(70000, '7') + "\n"},
      {"many columns", 0, std::string(100000, ',') + "\n"},
      {"bad hex of a binary", 0, "1,,,zz,\n2,,,abc,\n"},
      {"other delimiters", 16, "1;\"a|\nb\";;00ff|\n2;\"\"|\n"},
      {"Latin-1 named", 8, "1,\"caf\xE9\",,,\n"},
      {"windows-1252 named", 10, "1,\"\x80\x81\x9D\",,,\n"},
      {"Shift_JIS named, a cut character", 12, "1,\"\x93\xFA\x96"},
      {"Shift_JIS named, a bad trail byte", 12, "1,\"\x93\x20\"\n2\n"},
      {"GB18030 named, a four-byte character", 14, "1,\"\x94\x39\xFC\x36\",,,\n"},
      {"GB18030 named, a cut four-byte character", 14, "1,\"\x94\x39\xFC"},
      {"a UTF-32 signature over GB18030", 14,
       std::string("\xFF\xFE\0\0"
                   "1\0\0\0\n\0\0",
                   11)},
      {"a header and nothing else", 1, "\"n\",\"s\""},
      {"invalid UTF-8", 2, "1,\"\xF8\x88\x80\x80\x80\"\n"},
      {"the sound text", 1, kSound},
  };
  for (Seed const& seed : seeds) {
    SCOPED_TRACE(seed.name);
    EXPECT_EQ(Feed(seed.options, seed.text), 0);
  }
}

// The sound text in UTF-16 with its signature, as the exporter writes it.
std::string SoundUtf16() {
  std::string const utf8 = kSound.substr(3);
  String const text(utf8.c_str(), static_cast<int>(utf8.size()), "UTF-8");
  std::string bytes = "\xFF\xFE";
  for (int i = 0; i < text.length(); ++i) {
    bytes += static_cast<char>(text.c_str()[i] & 0xFF);
    bytes += static_cast<char>(text.c_str()[i] >> 8);
  }
  return bytes;
}

// The sound text in GB18030, without a signature.
std::string SoundGb18030() {
  std::string const utf8 = kSound.substr(3);
  String const text(utf8.c_str(), static_cast<int>(utf8.size()), "UTF-8");
  TextEncoder encoder(String(u"GB18030"));
  std::string bytes;
  EXPECT_FALSE(encoder.Append(bytes, std::u16string_view(text.c_str(), text.length())));
  return bytes;
}

// Cut and garbled copies of a sound text in three encodings under every
// option: each import ends, adds what it can or fails with the kernel's
// error, and never reads past the file.
TEST(TextImportFuzzSeeds, CutAndGarbledCopiesAreReadOrRefused) {
  std::string const sounds[] = {kSound, SoundUtf16(), SoundGb18030()};
  EXPECT_EQ(Feed(1, sounds[1]), 0);
  EXPECT_EQ(Feed(1 | 14, sounds[2]), 0);
  std::mt19937 random(20261218);
  for (int round = 0; round < 600; ++round) {
    std::string const& sound = sounds[(round / 2) % 3];
    std::string text = sound;
    if (round % 2 == 0) {
      text.resize(random() % (sound.size() + 1));
    } else {
      for (int k = 0; k < 4; ++k) text[random() % text.size()] = static_cast<char>(random() % 256);
    }
    auto const options = static_cast<uint8_t>(round % 32);
    SCOPED_TRACE("round " + std::to_string(round) + ", options " + std::to_string(options));
    EXPECT_EQ(Feed(options, text), 0);
  }
}

}  // namespace
}  // namespace tqr
