// The sorters' growing buffer: the bytes held stay in place through every
// growth, on the heap, into a mapping and within it, and bytes never written
// take no memory, however far the buffer grows.
#include "zkernel/access/sorting/growing_bytes.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace tqr {
namespace growing_bytes_test {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

uint8_t PatternAt(uint64_t i) {
  return static_cast<uint8_t>((i * 131 + 7) % 251);
}

void WritePattern(GrowingBytes& bytes, uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) bytes.data()[i] = PatternAt(i);
}

// The first byte that is not the pattern, or `count`.
uint64_t FirstWrongByte(GrowingBytes const& bytes, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    if (bytes.data()[i] != PatternAt(i)) return i;
  return count;
}

// Bytes of [data, data + size) in memory, by whole pages.
uint64_t ResidentBytes(uint8_t const* data, uint64_t size) {
  uint64_t const page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  auto const start = reinterpret_cast<uintptr_t>(data) / page * page;
  uint64_t const length = reinterpret_cast<uintptr_t>(data) + size - start;
  std::vector<unsigned char> pages((length + page - 1) / page);
  if (::mincore(reinterpret_cast<void*>(start), length, pages.data()) != 0) return UINT64_MAX;
  uint64_t resident = 0;
  for (unsigned char p : pages) resident += (p & 1) ? page : 0;
  return resident;
}

struct Growths {
  char const* name;
  std::vector<uint64_t> sizes;
};

class GrowingBytesKeepsTest : public testing::TestWithParam<Growths> {};

TEST_P(GrowingBytesKeepsTest, TheBytesHeldThroughEveryGrowth) {
  GrowingBytes bytes;
  uint64_t written = 0;
  for (uint64_t size : GetParam().sizes) {
    bytes.Grow(size);
    ASSERT_GE(bytes.size(), size) << "after growing to " << size;
    EXPECT_EQ(FirstWrongByte(bytes, written), written) << "after growing to " << size;
    WritePattern(bytes, written, size);
    written = size;
  }
  EXPECT_EQ(FirstWrongByte(bytes, written), written);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, GrowingBytesKeepsTest,
    testing::Values(Growths{"OnTheHeap", {1, 100, 4096, 70000}},
                    Growths{"IntoAMapping",
                            {1000, GrowingBytes::kMappedFrom - 1, GrowingBytes::kMappedFrom + 1}},
                    Growths{"WithinAMapping", {3 * kMiB, 3 * kMiB + 5, 17 * kMiB, 40 * kMiB + 3}},
                    Growths{"StraightIntoAMapping", {5 * kMiB, 6 * kMiB}},
                    Growths{"SmallerAsksKeepTheSize", {2 * kMiB, 10, kMiB}}),
    [](testing::TestParamInfo<Growths> const& row) { return test::CaseName(row.index, row.param.name); });

TEST(GrowingBytesTest, BytesNeverWrittenTakeNoMemory) {
  GrowingBytes bytes;
  bytes.Grow(64 * kMiB);
  WritePattern(bytes, 0, kMiB);
  EXPECT_LE(ResidentBytes(bytes.data(), bytes.size()), kMiB + 2 * 4096);
  // A growth moves the pages written and writes none of the new ones.
  bytes.Grow(256 * kMiB);
  EXPECT_LE(ResidentBytes(bytes.data(), bytes.size()), kMiB + 2 * 4096);
  EXPECT_EQ(FirstWrongByte(bytes, kMiB), kMiB);
}

TEST(GrowingBytesTest, ReleaseGivesEveryByteBackAndGrowsAgain) {
  GrowingBytes bytes;
  bytes.Grow(3 * kMiB);
  bytes.Release();
  EXPECT_EQ(bytes.size(), 0u);
  EXPECT_EQ(bytes.data(), nullptr);
  bytes.Grow(100);
  WritePattern(bytes, 0, 100);
  bytes.Grow(2 * kMiB);
  EXPECT_EQ(FirstWrongByte(bytes, 100), 100u);
  bytes.Release();
  bytes.Release();
  EXPECT_EQ(bytes.size(), 0u);
}

}  // namespace
}  // namespace growing_bytes_test
}  // namespace tqr
