// The unique index's iterator: walking across pages, seeking, cloning and
// the bulk read of every pair.
#include <gtest/gtest.h>

#include <vector>

#include "index_fixture.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::ULong;

class UniqueIteratorTest : public ::testing::Test {
 protected:
  UniqueIteratorTest() : mVolume(false), mIndex(test::NewUnique(mVolume.File())) {
    mIndex->Create();
    // Keys 10, 20, ... 12000 over several pages; record id = key / 10.
    for (uint32_t k = 1; k <= 1200; ++k) mIndex->Insert(ULong(k * 10).get(), k);
  }

  test::IndexVolume mVolume;
  smart_ptr<Index_Unique> mIndex;
};

TEST_F(UniqueIteratorTest, EmptyIndexAndNoPositionAnswerZero) {
  test::IndexVolume volume(true);
  smart_ptr<Index_Unique> empty = test::NewUnique(volume.File());
  empty->Create();
  smart_ptr<IndexIterator_Imp> walk = empty->get_IndexIterator();
  EXPECT_EQ(walk->Next(nullptr), 0u);
  EXPECT_EQ(walk->First(), 0u);
  EXPECT_EQ(walk->Last(), 0u);
  uint32_t ids[4] = {};
  uint32_t starts[1] = {};
  EXPECT_EQ(walk->BulkReadAllPairs(ids, starts, 4, nullptr), 0u);
}

TEST_F(UniqueIteratorTest, StepsCrossPagesBothWays) {
  ASSERT_GE(mIndex->get_DataPageCount(), 3u);
  smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
  ASSERT_TRUE(walk->GoToPage(3, false));
  uint32_t const first = walk->get_RecID();
  bool changed = false;
  uint32_t const before = walk->Prev(&changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(before, first - 1);
  EXPECT_EQ(walk->Next(nullptr), first);
  EXPECT_EQ(walk->First(), 1u);
  EXPECT_EQ(walk->Prev(nullptr), 0u);
  EXPECT_EQ(walk->Last(), 1200u);
  EXPECT_EQ(walk->Next(nullptr), 0u);
}

TEST_F(UniqueIteratorTest, SeekForwardJumpsPagesAndStopsPastTheKey) {
  smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
  walk->First();
  bool atEnd = true;
  EXPECT_EQ(walk->SeekForward(*ULong(9000), &atEnd), 900u);
  EXPECT_EQ(walk->SeekForward(*ULong(9005), &atEnd), 0u);
  EXPECT_FALSE(atEnd);
  EXPECT_EQ(walk->get_RecID(), 901u);
  EXPECT_EQ(walk->SeekForward(*ULong(99999), &atEnd), 0u);
  EXPECT_TRUE(atEnd);
}

TEST_F(UniqueIteratorTest, CloneAndAssignKeepTheirIndex) {
  smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
  walk->First();
  walk->Next(nullptr);
  smart_ptr<I_IndexIterator> copy = walk->Clone();
  EXPECT_EQ(copy->get_RecID(), 2u);
  walk->Next(nullptr);
  EXPECT_TRUE(copy->Assign(*walk));
  EXPECT_EQ(copy->get_RecID(), 3u);
  test::IndexVolume volume(false);
  smart_ptr<Index_Unique> other = test::NewUnique(volume.File());
  other->Create();
  smart_ptr<IndexIterator_Imp> foreign = other->get_IndexIterator();
  EXPECT_FALSE(copy->Assign(*foreign));
  EXPECT_EQ(copy->get_RecID(), 3u);
}

TEST_F(UniqueIteratorTest, BulkReadMarksEveryKeyStartAndHonoursTheFilter) {
  smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
  std::vector<uint32_t> ids(1300, 0), starts(41, 0);
  EXPECT_EQ(walk->BulkReadAllPairs(ids.data(), starts.data(), 1300, nullptr), 1200u);
  EXPECT_EQ(ids[0], 1u);
  EXPECT_EQ(ids[1199], 1200u);
  EXPECT_EQ(starts[0], 0xFFFFFFFFu);
  EXPECT_EQ(starts[37], 0xFFFFu);
  BitSet filter(2000);
  filter.Append(5);
  filter.Append(700);
  std::fill(starts.begin(), starts.end(), 0);
  EXPECT_EQ(walk->BulkReadAllPairs(ids.data(), starts.data(), 10, &filter), 2u);
  EXPECT_EQ(ids[0], 5u);
  EXPECT_EQ(ids[1], 700u);
  BitSet none(2000);
  EXPECT_EQ(walk->BulkReadAllPairs(ids.data(), starts.data(), 10, &none), 0u);
  EXPECT_EQ(walk->BulkReadAllPairs(ids.data(), starts.data(), 0, nullptr), 0u);
}

TEST_F(UniqueIteratorTest, AppendedKeysBuildAnIndexInOrder) {
  test::IndexVolume volume(true);
  smart_ptr<Index_Unique> built = test::NewUnique(volume.File());
  built->Create();
  smart_ptr<IndexIterator_Imp> writer = built->get_IndexIterator();
  for (uint32_t k = 1; k <= 1000; ++k) {
    writer->AppendValue(*ULong(k * 2), 1);
    writer->AppendRecID(k);
  }
  built->AddToRecordCount(1000);
  EXPECT_GE(built->get_DataPageCount(), 2u);
  EXPECT_EQ(built->FindFirstRecID(*ULong(1000)), 500u);
  EXPECT_EQ(built->FindFirstRecID(*ULong(2000)), 1000u);
}

}  // namespace
}  // namespace tqr
