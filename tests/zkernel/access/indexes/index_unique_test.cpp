// The unique index over the paged index core: file bytes in both byte
// orders, counting, refusals, splits, merges, reopening and searches.
#include "zkernel/access/indexes/index_unique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/values/ranges/range.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::IdsOf;
using test::ULong;
using test::Word;

class UniqueIndexTest : public ::testing::TestWithParam<bool> {
 protected:
  UniqueIndexTest() : mVolume(GetParam()), mIndex(test::NewUnique(mVolume.File())) { mIndex->Create(); }

  void Insert(uint32_t key, uint32_t recID) { mIndex->Insert(ULong(key).get(), recID); }
  std::vector<uint8_t> Raw(uint64_t offset, uint32_t count) {
    mIndex->Flush();
    return mVolume.Bytes(offset, count);
  }
  std::vector<uint8_t> W(uint32_t value) const { return Word(value, GetParam()); }
  // Closes the index and opens a new object over the same file.
  void Reopen() {
    mIndex->Close();
    mIndex = test::NewUnique(mVolume.File());
    mIndex->Open();
  }
  uint32_t PageCountWord(uint32_t logical) {
    mIndex->Flush();
    std::vector<uint8_t> entry = mVolume.Bytes(4096 + 4ull * (logical - 1), 4);
    uint32_t physical = 0;
    for (int i = 0; i < 4; ++i) physical |= uint32_t{entry[GetParam() ? 3 - i : i]} << (8 * i);
    std::vector<uint8_t> count = mVolume.Bytes(4096ull * physical, 4);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{count[GetParam() ? 3 - i : i]} << (8 * i);
    return value;
  }

  test::IndexVolume mVolume;
  smart_ptr<Index_Unique> mIndex;
};

TEST_P(UniqueIndexTest, NewIndexHasOnlyTheEmptyCatalogPage) {
  EXPECT_EQ(mIndex->get_SpecialPageCount(), 1u);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
  EXPECT_EQ(mIndex->get_RecordCount(), 0u);
  EXPECT_TRUE(mIndex->get_IsEmpty());
  EXPECT_FALSE(mIndex->ValueExists(*ULong(1), nullptr));
  EXPECT_EQ(mVolume.File()->get_Length(), 3u * 4096);
  EXPECT_EQ(Raw(0, 4), W(4096));
  EXPECT_EQ(Raw(4, 4), W(1));
  EXPECT_EQ(Raw(8, 4), W(1));
  EXPECT_EQ(Raw(4096, 4), W(2));
}

TEST_P(UniqueIndexTest, HeaderInventoryAndPageBytes) {
  Insert(0x01020304, 9);
  Insert(7, 11);
  mIndex->Insert(nullptr, 12);
  EXPECT_EQ(mIndex->get_DataPageCount(), 1u);
  EXPECT_EQ(Raw(8, 4), W(1));
  EXPECT_EQ(Raw(12, 4), W(3));  // the NULL is counted
  EXPECT_EQ(Raw(16, 4), W(2));
  EXPECT_EQ(Raw(20, 12), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(Raw(4096 + 4, 4), W(3));  // logical page 2 is physical page 3
  uint64_t const page = 4096ull * 3;
  EXPECT_EQ(Raw(page, 4), W(2));
  EXPECT_EQ(Raw(page + 4, 4), W(7));
  EXPECT_EQ(Raw(page + 8, 4), W(11));
  EXPECT_EQ(Raw(page + 12, 4), W(0x01020304));
  EXPECT_EQ(Raw(page + 16, 4), W(9));
  EXPECT_EQ(Raw(page + 20, 4), W(0));
}

TEST_P(UniqueIndexTest, ReservedHeaderWordsSurviveReopening) {
  Insert(1, 1);
  mIndex->Flush();
  std::vector<uint8_t> const reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  mIndex->Close();
  mVolume.Poke(20, reserved);
  mIndex = test::NewUnique(mVolume.File());
  mIndex->Open();
  Insert(2, 2);
  EXPECT_EQ(Raw(20, 12), reserved);
  EXPECT_EQ(Raw(12, 4), W(2));
}

TEST_P(UniqueIndexTest, NullIsCountedButNeverFound) {
  smart_ptr<I_Value> null = test::NewValue(kTypeULong);
  null->put_IsNull(true);
  mIndex->Insert(null.get(), 5);
  EXPECT_EQ(mIndex->get_RecordCount(), 1u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 0u);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
  EXPECT_FALSE(mIndex->ValueExists(*null, nullptr));
  mIndex->Remove(null.get(), 5);
  EXPECT_EQ(mIndex->get_RecordCount(), 0u);
}

TEST_P(UniqueIndexTest, RefusalsLeaveTheIndexAsItWas) {
  EXPECT_EQ(ErrorOf([&] { Insert(1, 0); }), ERR_INDEX_ERROR);
  EXPECT_EQ(ErrorOf([&] { mIndex->Remove(ULong(1).get(), 3); }), ERR_INDEX_ERROR);
  Insert(1, 3);
  EXPECT_EQ(ErrorOf([&] { Insert(1, 4); }), ERR_INDEX_UNIQUE_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { mIndex->Remove(ULong(1).get(), 0); }), ERR_INDEX_ERROR);
  EXPECT_EQ(ErrorOf([&] { mIndex->Remove(ULong(2).get(), 3); }), ERR_INDEX_CORRUPTED);
  // A key stored for another record is not removed for this one.
  EXPECT_EQ(ErrorOf([&] { mIndex->Remove(ULong(1).get(), 4); }), ERR_INDEX_CORRUPTED);
  EXPECT_EQ(mIndex->get_RecordCount(), 1u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 1u);
  EXPECT_EQ(mIndex->FindFirstRecID(*ULong(1)), 3u);
  EXPECT_EQ(ErrorOf([&] { mIndex->put_IsReadOnly(true); }), ERR_FEATURE_NOT_SUPPORTED);
}

TEST_P(UniqueIndexTest, FullLastPageSplitsInHalvesAndTheGreaterKeyGoesToTheNewPage) {
  for (uint32_t k = 1; k <= 511; ++k) Insert(k * 2, k);
  EXPECT_EQ(mIndex->get_DataPageCount(), 1u);
  Insert(5000, 600);
  EXPECT_EQ(mIndex->get_DataPageCount(), 2u);
  EXPECT_EQ(PageCountWord(2), 255u);
  EXPECT_EQ(PageCountWord(3), 257u);
  Insert(3, 601);  // a key of the first half lands there
  EXPECT_EQ(PageCountWord(2), 256u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(UniqueIndexTest, RemovingEveryKeyMergesAndDeletesPages) {
  for (uint32_t k = 1; k <= 3000; ++k) Insert(k, k);
  uint32_t const pages = mIndex->get_DataPageCount();
  EXPECT_GE(pages, 6u);
  for (uint32_t k = 1; k <= 3000; ++k)
    if (k % 5 != 0) mIndex->Remove(ULong(k).get(), k);
  EXPECT_LT(mIndex->get_DataPageCount(), pages);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  for (uint32_t k = 5; k <= 3000; k += 5) mIndex->Remove(ULong(k).get(), k);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
  EXPECT_EQ(mIndex->get_RecordCount(), 0u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 0u);
  EXPECT_EQ(mVolume.File()->get_Length(), 3u * 4096);
  Insert(4, 4);
  EXPECT_EQ(mIndex->FindFirstRecID(*ULong(4)), 4u);
}

TEST_P(UniqueIndexTest, KeysSurviveCloseAndReopen) {
  for (uint32_t k = 1; k <= 2000; ++k) Insert(k * 7 % 2003, k);
  Reopen();
  EXPECT_EQ(mIndex->get_RecordCount(), 2000u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 2000u);
  for (uint32_t k = 1; k <= 2000; ++k) ASSERT_EQ(mIndex->FindFirstRecID(*ULong(k * 7 % 2003)), k) << k;
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(UniqueIndexTest, LookUpsJumpingBetweenPagesFindTheKeysPutInBetweenThem) {
  // Even keys over several pages; each look-up jumps away from the page the
  // last one left loaded, and a missing odd key found absent goes in.
  for (uint32_t k = 2; k <= 3000; k += 2) Insert(k, k);
  ASSERT_GE(mIndex->get_DataPageCount(), 3u);
  uint32_t const keys[] = {2998, 2, 1500, 1501, 3001, 1, 0, 2999, 750, 751, 2250, 1502, 1499, 3000};
  for (int round = 0; round < 2; ++round)
    for (uint32_t key : keys) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", key " << key);
      bool const present = key != 0 && (key % 2 == 0 || round == 1) && key <= 3001;
      EXPECT_EQ(mIndex->FindFirstRecID(*ULong(key)), present ? key : 0u);
      if (round == 0 && key % 2 == 1) Insert(key, key);
    }
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(UniqueIndexTest, SearchesAnswerNullForNothing) {
  for (uint32_t k = 10; k <= 20; ++k) Insert(k, k + 100);
  EXPECT_EQ(mIndex->FindAsBitSet(*ULong(5), 1000), nullptr);
  smart_ptr<const I_Value> low = ULong(30), high = ULong(40);
  EXPECT_EQ(mIndex->FindAsBitSet(Range(true, low, high, true), 1000), nullptr);
  EXPECT_EQ(mIndex->FindAsBitSet(SearchValueList{ULong(1), ULong(2)}, 1000), nullptr);
  EXPECT_EQ(mIndex->FindFirstN(3, true), nullptr);
  EXPECT_EQ(IdsOf(mIndex->FindFirstN(3, false)), (std::vector<uint32_t>{110, 111, 112}));
  // Record ids above the highest wanted are left out.
  EXPECT_EQ(mIndex->FindAsBitSet(*ULong(20), 119), nullptr);
}

TEST_P(UniqueIndexTest, RangesHonourTheirInclusiveFlags) {
  for (uint32_t k = 1; k <= 1500; ++k) Insert(k * 2, k);
  smart_ptr<const I_Value> low = ULong(100), high = ULong(110);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(Range(true, low, high, true), 5000)),
            (std::vector<uint32_t>{50, 51, 52, 53, 54, 55}));
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(Range(false, low, high, false), 5000)),
            (std::vector<uint32_t>{51, 52, 53, 54}));
  smart_ptr<const I_Value> odd = ULong(101);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(Range(false, nullptr, odd, false), 5000)).size(), 50u);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(Range(false, odd, nullptr, false), 5000)).size(), 1450u);
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(Range(), 5000)).size(), 1500u);
  EXPECT_EQ(IdsOf(mIndex->FindAsArraySet(Range(true, low, nullptr, false), 3)),
            (std::vector<uint32_t>{50, 51, 52}));
  EXPECT_EQ(IdsOf(mIndex->FindAsBitSet(SearchValueList{ULong(4), ULong(7), ULong(2998)},
                                       RangeList{smart_ptr<Range>(new Range(true, low, high, false))}, 5000)),
            (std::vector<uint32_t>{2, 50, 51, 52, 53, 54, 1499}));
}

TEST_P(UniqueIndexTest, KeysOfAnotherTypeAreConverted) {
  Insert(42, 7);
  EXPECT_EQ(mIndex->FindFirstRecID(*test::Long(42)), 7u);
  EXPECT_TRUE(mIndex->ValueExists(*test::Long(42), nullptr));
}

TEST_P(UniqueIndexTest, TheLeastFaceAnswersThroughTheIndex) {
  smart_ptr<I_Index> face = mIndex;
  face->InsertKey(*ULong(3), 1);
  face->InsertKey(*ULong(4), 2);
  EXPECT_EQ(face->get_KeyCount(), 2u);
  EXPECT_EQ(face->get_KeyRecordCount(*ULong(3)), 1u);
  EXPECT_EQ(IdsOf(face->FindNotValue(*ULong(3), 10)), (std::vector<uint32_t>{2}));
  EXPECT_EQ(IdsOf(face->FindLike(String("4"), 0, false, 10)), (std::vector<uint32_t>{2}));
  face->RemoveKey(*ULong(3), 1);
  EXPECT_EQ(face->get_KeyCount(), 1u);
  EXPECT_TRUE(face->get_IsUniqueIndex());
  EXPECT_EQ(face->get_LogicalFile(), static_cast<I_LogicalFile*>(mIndex.get()));
  EXPECT_NE(mIndex->QueryInterface(I_Index::kInterfaceId), nullptr);
  EXPECT_NE(mIndex->QueryInterface(1652), nullptr);
}

TEST_P(UniqueIndexTest, MadeByKindCodeOnly) {
  IndexCreation creation;
  smart_ptr<I_Value> model = test::NewValue(kTypeULong);
  creation.mKeyModel = model.get();
  creation.mFile = mVolume.File();
  creation.mKind = kIndexKind_Unique;
  EXPECT_NE(MakeIndexOfKind(creation), nullptr);
  creation.mKind = 99;
  EXPECT_EQ(MakeIndexOfKind(creation), nullptr);
}

// Signed keys on both sides of zero over many pages, a shuffled batch taking
// out whole runs of pages and scattered keys, leave what taking them out one
// by one leaves: the same keys, counters and bytes.
TEST_P(UniqueIndexTest, SignedKeysTakenOutAtOnceLeaveWhatOneByOneLeaves) {
  test::IndexVolume batchVolume(GetParam()), singleVolume(GetParam());
  smart_ptr<Index_Unique> batch = test::NewUnique(batchVolume.File(), kTypeLong);
  smart_ptr<Index_Unique> single = test::NewUnique(singleVolume.File(), kTypeLong);
  batch->Create();
  single->Create();
  std::set<int32_t> kept;
  std::vector<I_Index::RecordKey> going;
  for (int32_t key = -1500; key < 1500; ++key) {
    uint32_t const recID = static_cast<uint32_t>(key + 1501);
    batch->Insert(test::Long(key).get(), recID);
    single->Insert(test::Long(key).get(), recID);
    if ((key > -1200 && key < -400) || key % 7 == 0)
      going.push_back({test::Long(key), recID});
    else
      kept.insert(key);
  }
  ASSERT_GT(batch->get_DataPageCount(), 4u);
  std::vector<I_Index::RecordKey> byOne = going;
  std::shuffle(going.begin(), going.end(), std::mt19937(11));
  static_cast<I_Index&>(*batch).RemoveKeys(going);
  // Highest first, as the batch takes them out.
  std::reverse(byOne.begin(), byOne.end());
  for (I_Index::RecordKey const& key : byOne) single->Remove(key.value.get(), key.recID);
  EXPECT_EQ(batch->get_RecordCount(), kept.size());
  EXPECT_EQ(batch->get_LogicalPageCount(), single->get_LogicalPageCount());
  for (int32_t key : {-1500, -1201, -1200, -800, -400, -399, -7, 0, 1, 1498, 1499}) {
    SCOPED_TRACE(key);
    std::vector<uint32_t> wanted;
    if (kept.count(key)) wanted.push_back(static_cast<uint32_t>(key + 1501));
    EXPECT_EQ(IdsOf(batch->FindAsBitSet(*test::Long(key), 4000)), wanted);
  }
  EXPECT_TRUE(batch->Diagnose(nullptr, 0));
  batch->Flush();
  single->Flush();
  auto const length = static_cast<uint32_t>(batchVolume.File()->get_Length());
  ASSERT_EQ(singleVolume.File()->get_Length(), length);
  EXPECT_EQ(batchVolume.Bytes(0, length), singleVolume.Bytes(0, length));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, UniqueIndexTest, ::testing::Bool(), test::OrderName);

}  // namespace
}  // namespace tqr
