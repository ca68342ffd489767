#include "zkernel/sql/parser/mem_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace tqr::zsql {
namespace {

struct Piece {
  unsigned char* at;
  std::size_t size;
  unsigned char fill;
};

// Fills each piece with its own byte, then checks none was overwritten by a
// later one: pieces never overlap, however they were served.
void ExpectDisjoint(const std::vector<Piece>& pieces) {
  for (const Piece& p : pieces) std::memset(p.at, p.fill, p.size);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i) + " of " + std::to_string(pieces[i].size) + " bytes");
    for (std::size_t b = 0; b < pieces[i].size; ++b) ASSERT_EQ(pieces[i].at[b], pieces[i].fill);
  }
}

TEST(MemPool, ServesAlignedDisjointPiecesOfEverySize) {
  MemPool pool;
  std::vector<Piece> pieces;
  const std::size_t sizes[] = {0,
                               1,
                               7,
                               8,
                               9,
                               40,
                               4096,
                               MemPool::kBlockSize - 8,
                               MemPool::kBlockSize,
                               MemPool::kBlockSize + 1,
                               3 * MemPool::kBlockSize,
                               16,
                               24};
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : sizes) {
      auto* at = static_cast<unsigned char*>(pool.Allocate(size));
      ASSERT_NE(at, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % alignof(void*), 0u) << size;
      pieces.push_back({at, size, static_cast<unsigned char>(pieces.size() % 251 + 1)});
    }
  }
  ExpectDisjoint(pieces);
  // A request of no bytes still gets its own place.
  EXPECT_NE(pool.Allocate(0), pool.Allocate(0));
}

TEST(MemPool, AnOversizedRequestLeavesTheCurrentBlockServing) {
  MemPool pool;
  auto* first = static_cast<char*>(pool.Allocate(16));
  ASSERT_EQ(pool.get_BlockCount(), 1u);
  pool.Allocate(2 * MemPool::kBlockSize);
  EXPECT_EQ(pool.get_BlockCount(), 2u);
  EXPECT_EQ(static_cast<char*>(pool.Allocate(16)), first + 16);
}

TEST(MemPool, ResetKeepsRoomForAsMuchAsTheLastTextTook) {
  MemPool pool;
  constexpr std::size_t kRecords = 5 * MemPool::kBlockSize / 32;
  for (std::size_t i = 0; i < kRecords; ++i) pool.Allocate(32);
  ASSERT_GT(pool.get_BlockCount(), 4u);
  pool.Reset(false);
  EXPECT_EQ(pool.get_BlockCount(), 1u);
  // The same amount again fits the kept block.
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < kRecords; ++i)
    pieces.push_back(
        {static_cast<unsigned char*>(pool.Allocate(32)), 32, static_cast<unsigned char>(i % 251 + 1)});
  EXPECT_EQ(pool.get_BlockCount(), 1u);
  ExpectDisjoint(pieces);
  pool.Reset(true);
  EXPECT_EQ(pool.get_BlockCount(), 0u);
  EXPECT_NE(pool.Allocate(8), nullptr);
  EXPECT_EQ(pool.get_BlockCount(), 1u);
}

TEST(MemPool, AMoveTakesTheBlocksAndLeavesAnEmptyPool) {
  MemPool source;
  auto* record = static_cast<char*>(source.Allocate(24));
  std::memcpy(record, "kept", 5);
  MemPool target(std::move(source));
  EXPECT_EQ(target.get_BlockCount(), 1u);
  EXPECT_STREQ(record, "kept");
  EXPECT_EQ(static_cast<char*>(target.Allocate(8)), record + 24);
  EXPECT_EQ(source.get_BlockCount(), 0u);  // a moved-from pool is empty and usable
  EXPECT_NE(source.Allocate(8), nullptr);
  MemPool assigned;
  assigned.Allocate(8);
  assigned = std::move(target);
  EXPECT_EQ(assigned.get_BlockCount(), 1u);
  EXPECT_EQ(static_cast<char*>(assigned.Allocate(8)), record + 32);
}

}  // namespace
}  // namespace tqr::zsql
