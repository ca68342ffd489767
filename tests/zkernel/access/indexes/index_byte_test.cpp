// The byte index: the groups page in both byte orders, groups made, moved
// and emptied as pages come and go, and random changes against a multimap.
#include "zkernel/access/indexes/index_byte.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/ranges/range.h"

namespace tqr {
namespace {

using test::Byte;
using test::ErrorOf;
using test::IdsOf;
using test::Word;

class ByteIndexTest : public ::testing::TestWithParam<bool> {
 protected:
  ByteIndexTest() : mVolume(GetParam()), mIndex(test::NewByte(mVolume.File())) { mIndex->Create(); }

  void Insert(uint8_t key, uint32_t recID) { mIndex->Insert(Byte(key).get(), recID); }
  void Remove(uint8_t key, uint32_t recID) { mIndex->Remove(Byte(key).get(), recID); }
  std::vector<uint8_t> Raw(uint64_t offset, uint32_t count) {
    mIndex->Flush();
    return mVolume.Bytes(offset, count);
  }
  std::vector<uint8_t> W(uint32_t value) const { return Word(value, GetParam()); }
  // The groups page is logical page 1, physical page 2.
  std::vector<uint8_t> Group(uint8_t key) { return Raw(8192 + 8ull * key, 8); }
  std::vector<uint8_t> GroupOf(uint32_t first, uint32_t count) const {
    std::vector<uint8_t> bytes = W(first);
    std::vector<uint8_t> const second = W(count);
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
  }

  test::IndexVolume mVolume;
  smart_ptr<Index_Byte> mIndex;
};

TEST_P(ByteIndexTest, NewIndexHasTheGroupsAndCatalogPagesOnly) {
  EXPECT_EQ(mIndex->get_SpecialPageCount(), 2u);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
  EXPECT_EQ(mIndex->get_MinPhysicalPageCount(), 3u);
  EXPECT_EQ(Raw(8, 4), W(2));
  EXPECT_FALSE(mIndex->ValueExists(*Byte(7), nullptr));
  // Looking for a value makes no group and no page.
  EXPECT_EQ(mIndex->FindAsBitSet(*Byte(7), 100), nullptr);
  EXPECT_EQ(mIndex->get_LogicalPageCount(), 2u);
}

TEST_P(ByteIndexTest, GroupsAreMadeInByteOrderAndMoveAlong) {
  Insert(7, 10);
  EXPECT_EQ(Group(7), GroupOf(3, 1));
  Insert(3, 5);
  EXPECT_EQ(Group(3), GroupOf(3, 1));
  EXPECT_EQ(Group(7), GroupOf(4, 1));
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 2u);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(*Byte(7), 100)), (std::vector<uint32_t>{10}));
  Remove(3, 5);
  EXPECT_EQ(Group(3), GroupOf(0, 0));
  EXPECT_EQ(Group(7), GroupOf(3, 1));
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 1u);
  EXPECT_EQ(ErrorOf([&] { Remove(7, 11); }), ERR_INDEX_BYTE_RECLIST_CORRUPTED);
}

TEST_P(ByteIndexTest, AFullPageSplitsInHalvesAndLaterGroupsMoveUp) {
  Insert(200, 1);
  for (uint32_t r = 1; r <= 1023; ++r) Insert(9, r);
  EXPECT_EQ(Group(200), GroupOf(4, 1));
  Insert(9, 1024);
  EXPECT_EQ(Group(9), GroupOf(3, 1024));
  EXPECT_EQ(Group(200), GroupOf(5, 1));
  smart_ptr<IndexIterator_Imp> walk = mIndex->get_IndexIterator();
  ASSERT_TRUE(walk->GoToPage(4, false));
  EXPECT_EQ(walk->get_RecID(), 512u);
  EXPECT_EQ(walk->Prev(nullptr), 511u);
  EXPECT_EQ(walk->First(), 1u);
  EXPECT_EQ(walk->NextValue(), 1u);
  smart_ptr<I_Value> key = walk->get_Value();
  walk->ReadValue(*key);
  EXPECT_EQ(key->get_Byte(), 200);
  EXPECT_EQ(IdsOf(mIndex->FindAsArraySet(*Byte(9), 0xFFFFFFFFu)).size(), 1024u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(ByteIndexTest, RangesReadWholeGroups) {
  for (uint32_t r = 1; r <= 30; ++r) Insert(static_cast<uint8_t>(r % 6 * 10), r);
  smart_ptr<const I_Value> low = Byte(10), high = Byte(30);
  std::vector<uint32_t> expected;
  for (uint32_t r = 1; r <= 30; ++r)
    if (r % 6 >= 1 && r % 6 <= 3) expected.push_back(r);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(Range(true, low, high, true), 100)), expected);
  expected.clear();
  for (uint32_t r = 1; r <= 30; ++r)
    if (r % 6 == 2) expected.push_back(r);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(Range(false, low, high, false), 100)), expected);
  smart_ptr<const I_Value> none = Byte(255);
  EXPECT_EQ(mIndex->FindAsBitSet(Range(false, none, nullptr, false), 100), nullptr);
}

TEST_P(ByteIndexTest, GroupsSurviveReopening) {
  for (uint32_t r = 1; r <= 3000; ++r) Insert(static_cast<uint8_t>(r % 3 == 0 ? 100 : r % 250), r);
  mIndex->Close();
  mIndex = test::NewByte(mVolume.File());
  mIndex->Open();
  uint32_t count = 0;
  EXPECT_TRUE(mIndex->ValueExists(*Byte(100), &count));
  EXPECT_EQ(count, IdsOf(mIndex->FindAsBitSet(*Byte(100), 5000)).size());
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(ByteIndexTest, GroupsOutOfOrderAreRefusedAndReported) {
  Insert(3, 1);
  Insert(4, 2);
  mIndex->Close();
  mVolume.Poke(8192 + 8 * 3, W(4));
  mVolume.Poke(8192 + 8 * 4, W(3));
  mIndex = test::NewByte(mVolume.File());
  mIndex->Open();
  EXPECT_EQ(ErrorOf([&] { mIndex->FindAsBitSet(*Byte(3), 10); }), ERR_INDEX_CORRUPTED);
  EXPECT_FALSE(mIndex->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ByteIndexTest, ::testing::Bool(), test::OrderName);

TEST(ByteIndexModel, RandomChangesMatchTheModel) {
  test::IndexVolume volume(true);
  smart_ptr<Index_Byte> index = test::NewByte(volume.File());
  index->Create();
  std::set<std::pair<uint32_t, uint32_t>> model;
  std::mt19937 random(7);
  uint32_t nextRecID = 1;
  auto compare = [&] {
    ASSERT_EQ(index->get_RecordCount(), model.size());
    ASSERT_TRUE(index->Diagnose(nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(test::ExpectWalkEqualsModel(
        *index, model, [](I_Value const& key) -> uint32_t { return key.get_Byte(); }, false));
    for (uint32_t k = 0; k < 256; k += 17) {
      std::vector<uint32_t> ids;
      for (auto const& [b, recID] : model)
        if (b == k) ids.push_back(recID);
      ASSERT_EQ(IdsOf(index->FindAsBitSet(*Byte(static_cast<uint8_t>(k)), 1000000)), ids) << k;
    }
  };
  for (int phase = 0; phase < 3; ++phase) {
    for (int step = 0; step < 6000; ++step) {
      bool const insert = random() % 100 < (phase == 0 ? 85u : 40u) || model.empty();
      if (insert) {
        uint32_t const k = random() % 3 == 0 ? 34 : random() % 256 / 17 * 17;
        index->Insert(Byte(static_cast<uint8_t>(k)).get(), nextRecID);
        model.insert({k, nextRecID++});
      } else {
        auto it = model.begin();
        std::advance(it, static_cast<long>(random() % model.size()));
        index->Remove(Byte(static_cast<uint8_t>(it->first)).get(), it->second);
        model.erase(it);
      }
    }
    compare();
    if (::testing::Test::HasFatalFailure()) return;
  }
  while (!model.empty()) {
    index->Remove(Byte(static_cast<uint8_t>(model.begin()->first)).get(), model.begin()->second);
    model.erase(model.begin());
  }
  compare();
  EXPECT_EQ(index->get_DataPageCount(), 0u);
}

}  // namespace
}  // namespace tqr
