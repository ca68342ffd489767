// Files for the fuzz entry of the logical file and the bit file, so that
// every test run exercises it: empty files, files that end on, before and
// after a page's edge or inside the bit file's header, all-clear, all-set
// and mixed bytes, in both byte orders, with and without page caches and
// over every iterator kind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/files/logical_files_fuzz_entry.h"
#include "support/fuzz_seed_corpus.h"

namespace tqr {
namespace logical_files_fuzz_seeds_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Mixed(size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(length);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());
  return bytes;
}

TEST(LogicalFilesFuzzEntry, EveryAnswerAgreesWithTheBytes) {
  std::vector<Bytes> const files = {
      {},
      Bytes(3, 0xFF),
      Bytes(4095, 0),
      Bytes(4096, 0xFF),
      Mixed(4097, 1),
      Mixed(8200, 2),
      Mixed(5 * 4096 + 100, 3),
      Bytes(12288, 0x80),
  };
  // Byte order, caches, iterator kind and header length in turn.
  std::vector<uint8_t> const modes = {0x00, 0x01, 0x02, 0x03, 0x06, 0x0B, 0x0E, 0x13,
                                      0x16, 0x22, 0x47, 0x6A, 0x8E, 0xA3, 0xC6, 0xEB};
  for (size_t f = 0; f < files.size(); ++f)
    for (uint8_t mode : modes) {
      SCOPED_TRACE("file " + std::to_string(f) + ", mode " + std::to_string(mode));
      Bytes input{mode};
      input.insert(input.end(), files[f].begin(), files[f].end());
      test::KeepAsFuzzSeed("fuzz_logical_files", "file_" + std::to_string(f) + "_" + std::to_string(mode),
                           input);
      EXPECT_EQ(fuzz::FuzzLogicalFiles(input.data(), input.size()), 0);
    }
  EXPECT_EQ(fuzz::FuzzLogicalFiles(nullptr, 0), 0);
}

}  // namespace
}  // namespace logical_files_fuzz_seeds_test
}  // namespace tqr
