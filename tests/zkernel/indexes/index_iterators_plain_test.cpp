// Record-id sets and record-id files walked as indexes.
#include "zkernel/indexes/index_iterators_plain.h"

#include <gtest/gtest.h>

#include <vector>

#include "index_fixture.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

std::vector<uint32_t> Walk(IndexIterator_Imp& walk) {
  std::vector<uint32_t> ids;
  for (uint32_t recID = walk.First(); recID != 0; recID = walk.Next(nullptr)) ids.push_back(recID);
  return ids;
}

TEST(RecIDSetIterator, KeysAreTheRecordIds) {
  smart_ptr<ArraySet> set(new ArraySet(4));
  for (uint32_t id : {3u, 8u, 9u}) set->Append(id);
  smart_ptr<IndexIterator_Imp> walk = MakeNewIndexIterator_RecID(set);
  EXPECT_EQ(walk->Next(nullptr), 0u);
  EXPECT_EQ(Walk(*walk), (std::vector<uint32_t>{3, 8, 9}));
  EXPECT_EQ(walk->get_ValuesCount(), 3u);
  walk->First();
  walk->Next(nullptr);
  smart_ptr<I_Value> key = walk->get_Value();
  walk->ReadValue(*key);
  EXPECT_EQ(key->get_ULong(), 8u);
  smart_ptr<I_IndexIterator> copy = walk->Clone();
  EXPECT_EQ(copy->get_RecID(), 8u);
  EXPECT_EQ(walk->Prev(nullptr), 3u);
  EXPECT_EQ(walk->Prev(nullptr), 0u);
  smart_ptr<IndexIterator_Imp> other = MakeNewIndexIterator_RecID(smart_ptr<ArraySet>(new ArraySet(1)));
  EXPECT_FALSE(copy->Assign(*other));
  EXPECT_EQ(copy->get_RecID(), 8u);
}

class RecIDFileIterator : public ::testing::TestWithParam<bool> {
 protected:
  RecIDFileIterator() : mVolume(GetParam()), mFile(new LogicalFile_Imp(mVolume.File(), 1)) {}
  void Fill(std::vector<uint32_t> const& items) {
    mFile->Create();
    for (size_t n = 0; n < items.size(); ++n) mFile->Write_ulong(4 * n, items[n]);
  }
  test::IndexVolume mVolume;
  smart_ptr<LogicalFile_Imp> mFile;
};

TEST_P(RecIDFileIterator, EmptyItemsAreSkippedBothWays) {
  Fill({0, 7, 0, 0, 9, 0});
  IndexIterator_Ulong walk(mFile);
  EXPECT_EQ(Walk(walk), (std::vector<uint32_t>{2, 5}));
  smart_ptr<I_Value> key = walk.get_Value();
  walk.First();
  walk.ReadValue(*key);
  EXPECT_EQ(key->get_ULong(), 7u);
  EXPECT_EQ(walk.Last(), 6u);
  EXPECT_EQ(walk.Prev(nullptr), 5u);
  EXPECT_EQ(walk.Prev(nullptr), 2u);
  EXPECT_EQ(walk.Prev(nullptr), 0u);
}

TEST_P(RecIDFileIterator, AFileOfEmptyItemsHasNoRecords) {
  Fill({0, 0, 0});
  IndexIterator_Ulong walk(mFile);
  EXPECT_EQ(walk.First(), 0u);
  EXPECT_EQ(walk.Next(nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RecIDFileIterator, ::testing::Bool(), test::OrderName);

}  // namespace
}  // namespace tqr
