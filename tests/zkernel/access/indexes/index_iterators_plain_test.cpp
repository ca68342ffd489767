// Record-id sets and record-id files walked as indexes.
#include "zkernel/access/indexes/index_iterators_plain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "index_fixture.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace index_iterators_plain_test {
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
  // Replaces the file's items.
  void Fill(std::vector<uint32_t> const& items) {
    if (!mFile->get_IsOpen()) mFile->Create();
    mFile->put_Length(0, true);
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
  EXPECT_EQ(walk.Last(), 5u);
  walk.ReadValue(*key);
  EXPECT_EQ(key->get_ULong(), 9u);
  EXPECT_EQ(walk.Prev(nullptr), 2u);
  EXPECT_EQ(walk.Prev(nullptr), 0u);
}

// Last lands on the last record that holds an id, whatever the tail holds,
// and a walk back from there meets every record once.
TEST_P(RecIDFileIterator, LastSkipsEmptyItemsAtTheTail) {
  struct Case {
    char const* name;
    std::vector<uint32_t> items;
    uint32_t last;
    uint32_t item;
  };
  for (Case const& c :
       {Case{"no empty tail", {4, 0, 6}, 3, 6}, Case{"one empty item", {4, 5, 0}, 2, 5},
        Case{"a long empty tail", {8, 0, 0, 0, 0}, 1, 8}, Case{"only the first", {0, 0, 3, 0}, 3, 3},
        Case{"all empty", {0, 0, 0, 0}, 0, 0}, Case{"no items", {}, 0, 0}}) {
    SCOPED_TRACE(c.name);
    Fill(c.items);
    IndexIterator_Ulong walk(mFile);
    // A position held before must not survive a Last that finds nothing.
    walk.First();
    EXPECT_EQ(walk.Last(), c.last);
    EXPECT_EQ(walk.get_RecID(), c.last);
    smart_ptr<I_Value> key = walk.get_Value();
    walk.ReadValue(*key);
    EXPECT_EQ(key->get_ULong(), c.item);
    std::vector<uint32_t> back;
    for (uint32_t recID = walk.get_RecID(); recID != 0; recID = walk.Prev(nullptr)) back.push_back(recID);
    std::vector<uint32_t> forth = Walk(walk);
    std::reverse(forth.begin(), forth.end());
    EXPECT_EQ(back, forth);
  }
}

TEST_P(RecIDFileIterator, AFileOfEmptyItemsHasNoRecords) {
  Fill({0, 0, 0});
  IndexIterator_Ulong walk(mFile);
  EXPECT_EQ(walk.First(), 0u);
  EXPECT_EQ(walk.Next(nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RecIDFileIterator, ::testing::Bool(), test::OrderName);

}  // namespace
}  // namespace index_iterators_plain_test
}  // namespace tqr
