// Hostile sort-map files for the sort-map fuzz entry, so that every test run
// exercises it: empty and short files, lengths that are no multiple of the
// key width, ranks above the record count and repeated ranks, in both byte
// orders and every key width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/sorting/sort_map_file_fuzz_entry.h"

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

}  // namespace
}  // namespace sort_map_fuzz_seeds_test
}  // namespace tqr
