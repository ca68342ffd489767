// Damaged files of the ordered non-unique and the hash index for their fuzz
// entry, so that every test run exercises it: cut files and words of the
// header, the inventory and the pages overwritten with hostile numbers, in
// both byte orders.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/indexes/index_kinds_fuzz_entry.h"
#include "index_fixture.h"
#include "support/fuzz_seed_corpus.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

// Mode bit 0: the other byte order; bit 1: a hash index, bit 2: a compound
// one, else an ordered one; key 3 (a = 3) fills a run.
Bytes SoundInput(int mode) {
  bool const swapped = (mode & 1) != 0;
  test::IndexVolume volume(swapped);
  smart_ptr<I_Value> model = test::NewValue(kTypeULong);
  smart_ptr<Index_Imp> index;
  if (mode & 4) {
    smart_ptr<I_Value> shape = fuzz::FuzzPair(0, u"");
    index =
        smart_ptr<Index_Imp>(new Index_Compound(shape.get(), {}, volume.File(), 1, String("fuzz"), 0, false));
    index->Create();
    for (uint32_t k = 1; k <= 2500; ++k) {
      std::u16string const b = u"b" + std::u16string(1, static_cast<char16_t>(u'0' + k % 10));
      index->Insert(fuzz::FuzzPair(k % 2 ? 3 : k % 7, k % 2 ? u"b3" : b.c_str()).get(), k);
    }
  } else if (mode & 2) {
    smart_ptr<Index_Hash> hash(new Index_Hash(model.get(), nullptr, volume.File(), 1, String("fuzz"), 0,
                                              false, [](uint32_t, I_Value& value) { value.put_ULong(3); }));
    hash->Create();
    for (uint32_t k = 1; k <= 2500; ++k) hash->Insert(test::ULong(k % 2 ? 3 : k * 3).get(), k);
    index = hash;
  } else {
    index = smart_ptr<Index_Imp>(
        new Index_NotUnique_WithOrder(model.get(), nullptr, volume.File(), 1, String("fuzz"), 0));
    index->Create();
    for (uint32_t k = 2500; k >= 1; --k) index->Insert(test::ULong(k % 2 ? 3 : k * 3).get(), k);
  }
  index->Close();
  volume.File()->Open();
  Bytes bytes = volume.Bytes(0, static_cast<uint32_t>(volume.File()->get_Length()));
  volume.File()->Close();
  bytes.insert(bytes.begin(), static_cast<uint8_t>(mode));
  return bytes;
}

TEST(IndexKindsFuzzEntry, DamagedFilesAreReadOrRefused) {
  std::vector<uint32_t> const hostile = {0, 1, 2, 511, 1021, 0x3FFFFFFF, 0x40000003, 0x80000004, 0xFFFFFFFF};
  for (int mode : {0, 1, 2, 3, 4, 5}) {
    Bytes const sound = SoundInput(mode);
    ASSERT_GT(sound.size(), 4u * 4096);
    test::KeepAsFuzzSeed("fuzz_index_kinds", "sound_" + std::to_string(mode), sound);
    EXPECT_EQ(fuzz::FuzzIndexKinds(sound.data(), sound.size()), 0);
    for (size_t cut :
         {size_t{1}, size_t{9}, size_t{4097}, size_t{12290}, sound.size() - 4096, sound.size() - 1}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", cut at " + std::to_string(cut));
      EXPECT_EQ(fuzz::FuzzIndexKinds(sound.data(), cut), 0);
    }
    for (size_t offset : {5u, 9u, 13u, 4097u, 4101u, 4105u, 12289u, 12291u, 12293u, 12297u, 16381u, 16385u})
      for (uint32_t word : hostile) {
        SCOPED_TRACE("mode " + std::to_string(mode) + ", word " + std::to_string(word) + " at " +
                     std::to_string(offset));
        Bytes input = sound;
        for (int i = 0; i < 4; ++i) input[offset + i] = static_cast<uint8_t>(word >> (8 * i));
        EXPECT_EQ(fuzz::FuzzIndexKinds(input.data(), input.size()), 0);
      }
  }
  EXPECT_EQ(fuzz::FuzzIndexKinds(nullptr, 0), 0);
}

TEST(IndexKindsFuzzEntry, RandomlyDamagedPagesAreReadOrRefused) {
  std::mt19937 random(77);
  for (int mode : {0, 1, 2, 3, 4, 5}) {
    Bytes const sound = SoundInput(mode);
    std::uniform_int_distribution<size_t> place(1, sound.size() - 4);
    for (int round = 0; round < 100; ++round) {
      Bytes input = sound;
      for (int w = 0; w < 1 + round % 5; ++w) {
        size_t const at = place(random);
        uint32_t const word = random();
        for (int i = 0; i < 4; ++i) input[at + i] = static_cast<uint8_t>(word >> (8 * i));
      }
      SCOPED_TRACE("mode " + std::to_string(mode) + ", round " + std::to_string(round));
      EXPECT_EQ(fuzz::FuzzIndexKinds(input.data(), input.size()), 0);
    }
  }
}

}  // namespace
}  // namespace tqr
