// Hostile sort-map files for the sort-map fuzz entry, so that every test run
// exercises it: empty and short files, lengths that are no multiple of the
// key width, ranks above the record count and repeated ranks, in both byte
// orders and every key width; and files that sort maps wrote themselves,
// whole, cut and with ranks overwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/sorting/sort_map_file_fuzz_entry.h"
#include "support/fuzz_seed_corpus.h"

namespace tqr {
namespace sort_map_fuzz_seeds_test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(SortMapFileFuzzEntry, HostileSortMapFilesAreReadOrRefused) {
  std::vector<Bytes> const files = {
      {},          {1},          {0xFF, 0xFF, 0xFF}, Bytes(8, 0xFF),
      Bytes(9, 0), {1, 0, 2, 0}, {3, 3, 3, 3, 3},    {0, 1, 0, 0, 0, 2, 0, 0, 0}};
  for (uint8_t mode = 0; mode < 8; ++mode)
    for (Bytes const& file : files) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", file of " + std::to_string(file.size()) + " bytes");
      Bytes input{mode};
      input.insert(input.end(), file.begin(), file.end());
      EXPECT_EQ(fuzz::FuzzSortMapFile(input.data(), input.size()), 0);
    }
  EXPECT_EQ(fuzz::FuzzSortMapFile(nullptr, 0), 0);
}

// A sort-map file of `count` records as a map of that key width writes it in
// that byte order: distinct ranks in a scattered order, or ranks that repeat.
template <class Map>
Bytes WrittenMap(uint8_t mode, uint32_t count, bool distinct) {
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM())));
  volume->put_SegmentSize(4096);
  volume->put_SwappedByteOrder((mode & 1) != 0);
  volume->Create();
  smart_ptr<I_File> raw = volume->CreateEmbeddedFile(66);
  smart_ptr<Map> map(new Map(count, smart_ptr<I_LogicalFile>(new LogicalFile_Imp(raw, 1))));
  map->Create();
  uint32_t const largest = mode >> 1 == 0 ? 255 : mode >> 1 == 1 ? 65535 : 0xFFFFFFFF;
  for (uint32_t r = 1; r <= count; ++r) {
    uint32_t const rank = distinct ? 1 + (r * 7919u) % count : 1 + r % 5;
    map->put_Key(r, std::min(rank, largest));
  }
  map->Close();
  raw->Open();
  Bytes bytes{mode};
  bytes.resize(1 + static_cast<size_t>(raw->get_Length()));
  raw->Read(bytes.data() + 1, 0, static_cast<uint32_t>(bytes.size() - 1));
  raw->Close();
  return bytes;
}

Bytes WrittenMapOf(uint8_t mode, uint32_t count, bool distinct) {
  switch (mode >> 1) {
    case 0:
      return WrittenMap<SM_OnFile_1>(mode, count, distinct);
    case 1:
      return WrittenMap<SM_OnFile_2>(mode, count, distinct);
    default:
      return WrittenMap<SM_OnFile_4>(mode, count, distinct);
  }
}

TEST(SortMapFileFuzzEntry, WrittenSortMapFilesAreReadOrRefused) {
  for (uint8_t mode = 0; mode < 6; ++mode)
    for (uint32_t count : {1u, 200u, 3000u})
      for (bool distinct : {true, false}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(count) +
                     (distinct ? " distinct ranks" : " repeated ranks"));
        Bytes const written = WrittenMapOf(mode, count, distinct);
        test::KeepAsFuzzSeed("fuzz_sort_map_file",
                             "written_" + std::to_string(mode) + "_" + std::to_string(count) +
                                 (distinct ? "_distinct" : "_repeated"),
                             written);
        EXPECT_EQ(fuzz::FuzzSortMapFile(written.data(), written.size()), 0);
        Bytes const cut(written.begin(),
                        written.begin() + static_cast<std::ptrdiff_t>(written.size() / 2 + 1));
        EXPECT_EQ(fuzz::FuzzSortMapFile(cut.data(), cut.size()), 0);
        Bytes changed = written;
        for (size_t at = 1; at < changed.size(); at += 97) changed[at] = 0xFF;
        EXPECT_EQ(fuzz::FuzzSortMapFile(changed.data(), changed.size()), 0);
      }
}

}  // namespace
}  // namespace sort_map_fuzz_seeds_test
}  // namespace tqr
