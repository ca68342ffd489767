// Hostile inputs for the page-file and segment-file fuzz entries, so every
// test run exercises them: empty, zeroed, oversized and self-referring files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/records/records_fuzz_entry.h"
#include "zkernel/storage/volumes/byte_order.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

struct Seed {
  char const* name;
  Bytes bytes;
};

Bytes Words(std::vector<uint32_t> const& words, size_t length) {
  Bytes bytes(std::max(length, words.size() * 4), 0);
  for (size_t i = 0; i < words.size(); ++i) StoreOrdered(bytes.data() + 4 * i, words[i], false);
  return bytes;
}

// A segment file of 512-byte segments whose segment n + 1 has these words.
Bytes SegmentFileWith(uint32_t head, std::vector<std::vector<uint32_t>> const& segments) {
  Bytes bytes = Words({512, head}, 1024 + 512 * segments.size());
  for (size_t n = 0; n < segments.size(); ++n)
    for (size_t w = 0; w < segments[n].size(); ++w)
      StoreOrdered(bytes.data() + 1024 + 512 * n + 4 * w, segments[n][w], false);
  return bytes;
}

// A page file whose entries name 0, the inventory itself, pages past the
// end and a sound page.
Bytes WildEntries() {
  Bytes bytes = Words({4096, 1}, 4096 + 4 * 4096);
  uint32_t const entries[] = {0, 1, 77, 0xFFFFFFFFu, 2};
  for (size_t i = 0; i < 5; ++i) StoreOrdered(bytes.data() + 4096 + 4 * i, entries[i], false);
  return bytes;
}

std::string SeedName(::testing::TestParamInfo<Seed> const& row) {
  return row.param.name;
}

class PageFileSeedTest : public ::testing::TestWithParam<Seed> {};

TEST_P(PageFileSeedTest, IsReadOrRefused) {
  EXPECT_EQ(fuzz::FuzzPageFile(GetParam().bytes.data(), GetParam().bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PageFileSeedTest,
                         ::testing::Values(Seed{"Empty", {}}, Seed{"HeaderOnly", Words({4096, 1}, 4096)},
                                           Seed{"ZeroPageSize", Words({0, 1}, 8192)},
                                           Seed{"TinyPageSize", Words({4, 1}, 8192)},
                                           Seed{"InventoryBeyondFile", Words({4096, 9}, 8192)},
                                           Seed{"WildEntries", WildEntries()},
                                           Seed{"Sound", Words({4096, 1}, 12288)}),
                         SeedName);

class SegmentFileSeedTest : public ::testing::TestWithParam<Seed> {};

TEST_P(SegmentFileSeedTest, IsReadOrRefused) {
  EXPECT_EQ(fuzz::FuzzSegmentFile(GetParam().bytes.data(), GetParam().bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, SegmentFileSeedTest,
    ::testing::Values(
        Seed{"Empty", {}}, Seed{"ZeroSegmentSize", Words({0, 0}, 2048)},
        Seed{"HeaderSizedSegments", Words({36, 0}, 2048)},
        Seed{"HugeSegmentSize", Words({0xFFFFFFF0u, 0}, 2048)},
        Seed{"SelfLinkedChain", SegmentFileWith(0, {{1, 0, 1, 1, 0, 5000, 0, 0, 1}})},
        Seed{"TwoSegmentLoop", SegmentFileWith(0, {{2, 2, 1, 1, 0, 9000, 0, 0, 2}, {1, 1, 1, 2, 0}})},
        Seed{"DeletedListLoop", SegmentFileWith(1, {{2, 0, 1, 1, 0, 0, 0, 0, 2}, {1, 1, 1, 2, 0}})},
        Seed{"HeadBeyondFile", SegmentFileWith(77, {{0, 0, 1, 1, 4, 4, 4, 0, 1}})},
        Seed{"OversizedBytesInSegment", SegmentFileWith(0, {{0, 0, 1, 1, 0xFFFFFF, 100, 0, 0, 1}})}),
    SeedName);

}  // namespace
}  // namespace tqr
