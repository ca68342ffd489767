// Hostile inputs for the storage fuzz entries, so every test run exercises
// them: truncated, zeroed and self-referring volumes, maps and journals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/storage/storage_fuzz_entry.h"
#include "zkernel/storage/volumes/byte_order.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

int RunEntry(int (*entry)(uint8_t const*, size_t), Bytes const& input) {
  return entry(input.data(), input.size());
}

Bytes Header(uint16_t mark, uint32_t segment, uint32_t map, uint32_t files, uint32_t table, size_t length) {
  Bytes bytes(length, 0);
  bool const swapped = mark == 0xFFFF;
  bytes[0] = bytes[1] = static_cast<uint8_t>(mark);
  StoreOrdered(bytes.data() + 4, segment, swapped);
  StoreOrdered(bytes.data() + 8, map, swapped);
  StoreOrdered(bytes.data() + 12, files, swapped);
  StoreOrdered(bytes.data() + 16, table, swapped);
  return bytes;
}

// A sound volume of three one-segment files whose third record names the
// second file's segment as its root: each tree alone is sound.
Bytes TwoFilesOnOneSegment() {
  smart_ptr<I_File> raw = fuzz::SmallVolume([](uint64_t) { return uint64_t{100}; });
  raw->Open();
  Bytes bytes(static_cast<size_t>(raw->get_Length()));
  raw->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  raw->Close();
  // Record 3 of the file table (segment 2) takes record 2's root.
  std::memcpy(bytes.data() + 4096 + 512 + 3 * 24, bytes.data() + 4096 + 512 + 2 * 24, 4);
  return bytes;
}

TEST(StorageFuzzEntry, VolumeFilesSurviveHostileSeeds) {
  std::vector<Bytes> const seeds = {
      {},
      Bytes(19, 0),
      Bytes(4096 * 3, 0),
      Bytes(4096 * 3, 0xFF),
      Header(0, 512, 1, 1, 2, 4096 + 2 * 512),
      Header(0xFFFF, 512, 1, 1, 2, 4096 + 2 * 512),
      Header(0, 512, 1, 0xFFFFFFFF, 2, 4096 + 4 * 512),
      Header(0, 1u << 30, 1, 1, 2, 8192),
      Header(0, 512, 0xFFFF, 1, 2, 4096 + 8 * 512),
      TwoFilesOnOneSegment(),
  };
  for (size_t i = 0; i < seeds.size(); ++i)
    EXPECT_EQ(RunEntry(fuzz::FuzzVolumeFile, seeds[i]), 0) << "seed " << i;
}

TEST(StorageFuzzEntry, SegmentMapsSurviveHostileSeeds) {
  Bytes selfLinks(512);
  for (uint32_t n = 0; n < 64; ++n) {
    // Every node is red, keyed 1 and names itself on both sides.
    uint64_t const value = uint64_t{1} << 63 | uint64_t{1} << 42 | uint64_t{n + 1} << 21 | (n + 1);
    StoreOrdered(selfLinks.data() + 8 * n, value, false);
  }
  std::vector<Bytes> const seeds = {{}, Bytes(512, 0), Bytes(512, 0xFF), selfLinks, Bytes(7, 0x80)};
  for (size_t i = 0; i < seeds.size(); ++i)
    EXPECT_EQ(RunEntry(fuzz::FuzzSegmentMap, seeds[i]), 0) << "seed " << i;
}

TEST(StorageFuzzEntry, JournalsSurviveHostileSeeds) {
  Bytes looping(4 * 4096, 0);
  std::memcpy(looping.data(), "journal", 7);
  StoreOrdered(looping.data() + 7, uint64_t{4 * 4096}, false);
  looping[23] = 1;
  // The service page at 4096 is full of kind-2 records and links to itself.
  looping[4096] = 0x73;
  StoreOrdered(looping.data() + 4097, uint64_t{4096}, false);
  for (uint32_t slot = 0; slot < 169; ++slot) {
    uint8_t* record = looping.data() + 4096 + 36 + 24 * slot;
    record[1] = 2;
    StoreOrdered(record + 8, uint64_t{8192}, false);
  }
  Bytes cut = looping;
  cut.resize(4096 + 100);
  std::vector<Bytes> const seeds = {{}, Bytes(4096, 0), looping, cut, Bytes(3 * 4096, 0xFF)};
  for (size_t i = 0; i < seeds.size(); ++i)
    EXPECT_EQ(RunEntry(fuzz::FuzzJournal, seeds[i]), 0) << "seed " << i;
}

}  // namespace
}  // namespace tqr
