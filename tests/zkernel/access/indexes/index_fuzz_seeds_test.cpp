// Damaged index files for the index file fuzz entry, so that every test run
// exercises it: cut files and words of the header, the inventory and the
// pages overwritten with hostile numbers, in both byte orders.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/indexes/index_file_fuzz_entry.h"
#include "index_fixture.h"
#include "support/fuzz_seed_corpus.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

// An index file in that byte order, with the mode byte in front: a unique
// index of keys 1..count (kind 0), a non-unique one whose key 3 fills a run
// (kind 1), or a byte index of a few groups (kind 2).
Bytes SoundInput(bool swapped, int kind, uint32_t count) {
  test::IndexVolume volume(swapped);
  smart_ptr<Index_Imp> index;
  if (kind == 1)
    index = test::NewNotUnique(volume.File());
  else if (kind == 2)
    index = test::NewByte(volume.File());
  else
    index = test::NewUnique(volume.File());
  index->Create();
  for (uint32_t k = 1; k <= count; ++k) {
    if (kind == 2)
      index->Insert(test::Byte(static_cast<uint8_t>(k % 5 * 40)).get(), k);
    else
      index->Insert(test::ULong(kind == 1 && k % 2 ? 3 : k * 3).get(), k);
  }
  index->Close();
  volume.File()->Open();
  Bytes bytes = volume.Bytes(0, static_cast<uint32_t>(volume.File()->get_Length()));
  volume.File()->Close();
  bytes.insert(bytes.begin(), static_cast<uint8_t>((swapped ? 1 : 0) | kind << 1));
  return bytes;
}

TEST(IndexFileFuzzEntry, DamagedIndexFilesAreReadOrRefused) {
  std::vector<uint32_t> const hostile = {0, 1, 2, 511, 512, 0x3FFFFFFF, 0x40000003, 0x80000004, 0xFFFFFFFF};
  for (int mode = 0; mode < 6; ++mode) {
    Bytes const sound = SoundInput((mode & 1) != 0, mode >> 1, 2500);
    ASSERT_GT(sound.size(), 4u * 4096);
    test::KeepAsFuzzSeed("fuzz_index_file", "sound_" + std::to_string(mode), sound);
    EXPECT_EQ(fuzz::FuzzIndexFile(sound.data(), sound.size()), 0);
    for (size_t cut : {size_t{1}, size_t{9}, size_t{33}, size_t{4097}, size_t{8200}, size_t{12290},
                       sound.size() - 4096, sound.size() - 1}) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      EXPECT_EQ(fuzz::FuzzIndexFile(sound.data(), cut), 0);
    }
    // Offsets in the input: the order byte comes first.
    for (size_t offset : {1u, 5u, 9u, 13u, 17u, 4097u, 4101u, 4105u, 12289u, 12293u, 12297u, 16385u, 18000u})
      for (uint32_t word : hostile) {
        SCOPED_TRACE("word " + std::to_string(word) + " at " + std::to_string(offset));
        Bytes input = sound;
        for (int i = 0; i < 4; ++i) input[offset + i] = static_cast<uint8_t>(word >> (8 * i));
        EXPECT_EQ(fuzz::FuzzIndexFile(input.data(), input.size()), 0);
      }
  }
  EXPECT_EQ(fuzz::FuzzIndexFile(nullptr, 0), 0);
}

TEST(IndexFileFuzzEntry, RandomlyDamagedPagesAreReadOrRefused) {
  std::mt19937 random(2024);
  for (int mode = 0; mode < 6; ++mode) {
    Bytes const sound = SoundInput((mode & 1) != 0, mode >> 1, 2500);
    std::uniform_int_distribution<size_t> place(1, sound.size() - 4);
    for (int round = 0; round < 120; ++round) {
      Bytes input = sound;
      int const words = 1 + round % 6;
      for (int w = 0; w < words; ++w) {
        size_t const at = place(random);
        uint32_t const word = random();
        for (int i = 0; i < 4; ++i) input[at + i] = static_cast<uint8_t>(word >> (8 * i));
      }
      SCOPED_TRACE("mode " + std::to_string(mode) + ", round " + std::to_string(round));
      EXPECT_EQ(fuzz::FuzzIndexFile(input.data(), input.size()), 0);
    }
  }
}

}  // namespace
}  // namespace tqr
