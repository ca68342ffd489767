// Hostile inputs for the BLOB chain fuzz entry, so every test run exercises
// it: references past the file, chains that claim more than the file holds,
// loops, shared chains and broken compressed streams.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "fuzz/fields/blob_chain_fuzz_entry.h"
#include "zkernel/storage/volumes/byte_order.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

constexpr bool kBigEndian = std::endian::native == std::endian::big;
constexpr uint8_t kPlain = 0;
constexpr uint8_t kCompressed = 2;

// Mode byte, the references, then a segment file of 512-byte segments
// whose segment n + 1 starts with the words segments[n].
Bytes Input(uint8_t mode, Words const& references, uint32_t deletedHead, std::vector<Words> const& segments) {
  Bytes bytes = {mode, static_cast<uint8_t>(references.size())};
  for (uint32_t reference : references) {
    bytes.resize(bytes.size() + 4);
    StoreOrdered(bytes.data() + bytes.size() - 4, reference, kBigEndian);
  }
  size_t const start = bytes.size();
  bytes.resize(start + 1024 + 512 * segments.size(), 0);
  StoreOrdered(bytes.data() + start, uint32_t{512}, kBigEndian);
  StoreOrdered(bytes.data() + start + 4, deletedHead, kBigEndian);
  for (size_t n = 0; n < segments.size(); ++n)
    for (size_t w = 0; w < segments[n].size(); ++w)
      StoreOrdered(bytes.data() + start + 1024 + 512 * n + 4 * w, segments[n][w], kBigEndian);
  return bytes;
}

// Segment header words: next, previous, first, part, bytes in it, record
// length, owner length, flags, last.
Words Head(uint32_t self, uint32_t next, uint32_t bytes, uint32_t recordLength, uint32_t ownerLength,
           uint32_t last) {
  return {next, 0, self, 1, bytes, recordLength, ownerLength, 0, last};
}

struct Seed {
  char const* name;
  Bytes bytes;
};

std::string SeedName(::testing::TestParamInfo<Seed> const& row) {
  return row.param.name;
}

class BlobChainSeedTest : public ::testing::TestWithParam<Seed> {};

TEST_P(BlobChainSeedTest, IsReadOrRefused) {
  EXPECT_EQ(fuzz::FuzzBlobChains(GetParam().bytes.data(), GetParam().bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, BlobChainSeedTest,
    ::testing::Values(
        Seed{"Empty", {}}, Seed{"ModeOnly", {1, 0}},
        Seed{"SoundChain", Input(kPlain, {1, 0}, 0, {Head(1, 0, 10, 10, 10, 1)})},
        Seed{"ReferencesPastTheFile", Input(kPlain, {5, 0xFFFFFFFFu}, 0, {Head(1, 0, 10, 10, 10, 1)})},
        Seed{"ReferenceIntoAChain", Input(kPlain, {2}, 0, {Head(1, 2, 476, 600, 600, 2), {0, 1, 1, 2, 124}})},
        Seed{"HugeRecordLength", Input(kPlain, {1}, 0, {Head(1, 0, 476, 0xFFFFFFF0u, 0, 1)})},
        Seed{"HugeCompressedLength", Input(kCompressed, {1}, 0, {Head(1, 0, 476, 0xFFFFFFF0u, 0, 1)})},
        Seed{"HugeOwnerLength", Input(kCompressed, {1}, 0, {Head(1, 0, 20, 20, 0xF0000000u, 1)})},
        Seed{"OwnerLengthOverStream", Input(kCompressed, {1}, 0, {Head(1, 0, 20, 20, 20000, 1)})},
        Seed{"ChainLoopsOnItself", Input(kPlain, {1}, 0, {Head(1, 1, 476, 5000, 5000, 1)})},
        Seed{"TwoRecordsShareAChain", Input(kPlain, {1, 1}, 0, {Head(1, 0, 10, 10, 10, 1)})},
        Seed{"DeletedHeadPastTheFile", Input(kPlain, {1}, 77, {Head(1, 0, 10, 10, 10, 1)})},
        Seed{"WordsInTheOtherOrder", Input(1, {1}, 0, {Head(1, 0, 10, 10, 10, 1)})},
        Seed{"ZeroSegmentSize", [] {
               Bytes bytes = Input(kPlain, {1}, 0, {Head(1, 0, 10, 10, 10, 1)});
               std::fill(bytes.begin() + 6, bytes.begin() + 10, 0);
               return bytes;
             }()}),
    SeedName);

}  // namespace
}  // namespace tqr
