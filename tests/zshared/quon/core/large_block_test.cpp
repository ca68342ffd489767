#include "zshared/quon/core/large_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "zshared/quon/collections/immutable_table.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/small_vector.h"

using namespace quon;
using namespace quon::internal;

namespace {

void fill(void* block, std::size_t bytes, uint8_t seed) {
  auto* p = static_cast<uint8_t*>(block);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
}

// The first byte that differs from the pattern, or bytes when none does.
std::size_t first_wrong(void const* block, std::size_t bytes, uint8_t seed) {
  auto const* p = static_cast<uint8_t const*>(block);
  for (std::size_t i = 0; i < bytes; ++i)
    if (p[i] != static_cast<uint8_t>(seed + i * 7)) return i;
  return bytes;
}

}  // namespace

// Each resize crosses or stays on one side of the size where blocks are
// mapped, and the bytes both sizes hold survive it.
TEST(LargeBlocks, ResizesKeepTheContentsOnBothSidesOfTheMappedSize) {
  struct step {
    std::size_t from, to;
  };
  constexpr std::size_t mb = std::size_t(1) << 20;
  for (step s : {step{1000, 3000}, step{mb / 2, 3 * mb}, step{3 * mb, 3 * mb + 10}, step{3 * mb, 9 * mb},
                 step{9 * mb, 2 * mb}, step{5 * mb, 1000}}) {
    SCOPED_TRACE(testing::Message() << s.from << " -> " << s.to);
    void* block = block_allocate(s.from);
    fill(block, s.from, 3);
    block = block_resize(block, s.from, s.to);
    std::size_t kept = s.from < s.to ? s.from : s.to;
    EXPECT_EQ(first_wrong(block, kept, 3), kept);
    fill(block, s.to, 5);  // the whole new size is writable
    EXPECT_EQ(first_wrong(block, s.to, 5), s.to);
    block_free(block, s.to);
  }
}

TEST(LargeBlocks, AReleasedBlockServesTheNextOfItsSizeAndStaysWritable) {
  constexpr std::size_t bytes = std::size_t(5) << 20;
  std::vector<void*> blocks;
  for (int i = 0; i < 3; ++i) {
    blocks.push_back(block_allocate(bytes));
    fill(blocks.back(), bytes, static_cast<uint8_t>(i));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first_wrong(blocks[i], bytes, static_cast<uint8_t>(i)), bytes) << i;
  for (void* b : blocks) block_free(b, bytes);
  void* again = block_allocate(bytes);
  fill(again, bytes, 9);
  EXPECT_EQ(first_wrong(again, bytes, 9), bytes);
  block_free(again, bytes);
  block_free(nullptr, bytes);  // nothing to release
}

// A vector and a table grown past the mapped size hold every handle once and
// release each when they go.
TEST(LargeBlocks, ContainersGrownPastTheMappedSizeKeepTheirItems) {
  constexpr int count = 200000;  // a few MiB of handles and entries
  std::vector<Any> originals;
  originals.reserve(count);
  for (int i = 0; i < count; ++i) originals.emplace_back(1000 + i);
  {
    small_vector<Any, 6> items;
    immutable_map table;
    for (Any const& a : originals) {
      items.push_back(a);
      table.try_emplace(a, a);
    }
    ASSERT_EQ(items.size(), originals.size());
    ASSERT_EQ(table.size(), originals.size());
    for (int i = 0; i < count; i += 997) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(items[i].same_object(originals[i]));
      EXPECT_EQ(originals[i].get()->strong_count(), 4);
      EXPECT_TRUE(table.find(originals[i])->second.same_object(originals[i]));
    }
    for (int i = 0; i < count; i += 2) table.erase(originals[i]);
    table.reserve(3 * count);  // the index and the entries move once more
    for (int i = 0; i < count; ++i) EXPECT_EQ(table.contains(originals[i]), i % 2 == 1) << i;
  }
  for (int i = 0; i < count; i += 997) EXPECT_EQ(originals[i].get()->strong_count(), 1) << i;
}
