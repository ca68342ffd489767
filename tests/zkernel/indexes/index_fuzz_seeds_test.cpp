// Damaged index files for the index file fuzz entry, so that every test run
// exercises it: cut files and words of the header, the inventory and the
// pages overwritten with hostile numbers, in both byte orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/indexes/index_file_fuzz_entry.h"
#include "index_fixture.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

// An index file of keys 1..count in that byte order, with the order byte in front.
Bytes SoundInput(bool swapped, uint32_t count) {
  test::IndexVolume volume(swapped);
  smart_ptr<Index_Unique> index = test::NewUnique(volume.File());
  index->Create();
  for (uint32_t k = 1; k <= count; ++k) index->Insert(test::ULong(k * 3).get(), k);
  index->Close();
  volume.File()->Open();
  Bytes bytes = volume.Bytes(0, static_cast<uint32_t>(volume.File()->get_Length()));
  volume.File()->Close();
  bytes.insert(bytes.begin(), swapped ? 1 : 0);
  return bytes;
}

TEST(IndexFileFuzzEntry, DamagedIndexFilesAreReadOrRefused) {
  std::vector<uint32_t> const hostile = {0, 1, 2, 511, 512, 0x3FFFFFFF, 0x40000003, 0x80000004, 0xFFFFFFFF};
  for (bool swapped : {false, true}) {
    Bytes const sound = SoundInput(swapped, 700);
    ASSERT_GT(sound.size(), 4u * 4096);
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

}  // namespace
}  // namespace tqr
