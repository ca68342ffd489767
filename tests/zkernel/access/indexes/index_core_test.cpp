// What the index core shares with every kind beyond its pages: the change
// stamp that tells a sort map whether the index moved since the map was
// made, the sort-map companion that lives and dies with the index, and the
// counts of its searches.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zkernel/access/sorting/map_set.h"
#include "zkernel/access/sorting/sort_fakes.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr::test {
namespace {

struct StampCase {
  char const* mName;
  std::function<void(Index_Imp&)> mChange;
};

// Each change runs on an index that holds the keys 10, 20 and a NULL.
StampCase const kStampCases[] = {
    {"InsertNewValue", [](Index_Imp& index) { index.Insert(ULong(30).get(), 4); }},
    {"InsertNull", [](Index_Imp& index) { index.Insert(nullptr, 5); }},
    {"RemoveValue", [](Index_Imp& index) { index.Remove(ULong(20).get(), 2); }},
    {"RemoveNull", [](Index_Imp& index) { index.Remove(nullptr, 3); }},
    {"CountNulls", [](Index_Imp& index) { index.AddToRecordCount(2); }},
    {"Recreate", [](Index_Imp& index) { index.Create(); }},
    {"Reopen",
     [](Index_Imp& index) {
       index.Close();
       index.Open();
     }},
    {"MarkInvalid", [](Index_Imp& index) { index.put_IsValid(false); }},
    {"BulkBuild",
     [](Index_Imp& index) {
       index.Create();
       smart_ptr<MapSet> map(new MapSet(2));
       map->begin()[0] = {5, 1};
       map->begin()[1] = {6, 2};
       index.BuildFromSortedMap(*map);
     }},
};

class IndexStampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(IndexStampTest, EveryChangeMovesTheStamp) {
  IndexVolume volume(false);
  smart_ptr<Index_Imp> index(NewNotUnique(volume.File()).get());
  index->Create();
  index->Insert(ULong(10).get(), 1);
  index->Insert(ULong(20).get(), 2);
  index->Insert(nullptr, 3);
  uint64_t const before = index->get_ChangeStamp();
  GetParam().mChange(*index);
  EXPECT_NE(index->get_ChangeStamp(), before);
}

INSTANTIATE_TEST_SUITE_P(Changes, IndexStampTest, ::testing::ValuesIn(kStampCases),
                         [](::testing::TestParamInfo<StampCase> const& row) { return row.param.mName; });

TEST(IndexStampTest, SearchesLeaveTheStamp) {
  IndexVolume volume(false);
  smart_ptr<Index_Imp> index(NewUnique(volume.File()).get());
  index->Create();
  index->Insert(ULong(10).get(), 1);
  uint64_t const before = index->get_ChangeStamp();
  EXPECT_TRUE(index->FindValue(*ULong(10), 5));
  EXPECT_TRUE(index->FindFirstN(1, false));
  EXPECT_EQ(index->get_ChangeStamp(), before);
}

TEST(IndexStampTest, NoTwoIndexesShareAStamp) {
  IndexVolume first(false), second(true);
  smart_ptr<Index_Imp> one(NewUnique(first.File()).get());
  smart_ptr<Index_Imp> two(NewUnique(second.File()).get());
  std::set<uint64_t> seen;
  for (Index_Imp* index : {one.get(), two.get()}) {
    EXPECT_TRUE(seen.insert(index->get_ChangeStamp()).second);
    index->Create();
    EXPECT_TRUE(seen.insert(index->get_ChangeStamp()).second);
    index->Insert(ULong(1).get(), 1);
    EXPECT_TRUE(seen.insert(index->get_ChangeStamp()).second);
  }
}

// A rank map in a file of its own, kept by the index as its companion.
struct Companion {
  Companion()
      : file(new LogicalFile_Imp(smart_ptr<I_File>(new File_RAM()), 1)), map(new SM_OnFile_4(4, file)) {}
  smart_ptr<I_LogicalFile> file;
  smart_ptr<I_SM> map;
};

class IndexCompanionTest : public ::testing::TestWithParam<bool> {
 protected:
  IndexCompanionTest() : mVolume(GetParam()), mIndex(NewNotUnique(mVolume.File()).get()) {}
  IndexVolume mVolume;
  smart_ptr<Index_Imp> mIndex;
};

TEST_P(IndexCompanionTest, CreatedSizedFlushedAndClosedWithTheIndex) {
  Companion companion;
  mIndex->put_SortMap(companion.map);
  mIndex->Create();
  ASSERT_TRUE(companion.map->get_Exists());
  EXPECT_TRUE(companion.map->get_IsOpen());
  EXPECT_EQ(mIndex->get_Size(), mVolume.File()->get_Length() + 16);
  mIndex->Flush();
  mIndex->Close();
  EXPECT_FALSE(companion.map->get_IsOpen());
  mIndex->Open();
  mIndex->OpenSortMap(nullptr);
  EXPECT_TRUE(companion.map->get_IsOpen());
  EXPECT_EQ(mIndex->get_SortMap(), companion.map);
  mIndex->DropSortMap(nullptr);
  EXPECT_EQ(mIndex->get_SortMap(), nullptr);
  EXPECT_FALSE(companion.map->get_Exists());
}

TEST_P(IndexCompanionTest, OpeningForgetsACompanionWithoutStorage) {
  Companion companion;
  mIndex->Create();
  mIndex->put_SortMap(companion.map);
  ASSERT_FALSE(companion.map->get_Exists());
  mIndex->OpenSortMap(nullptr);
  EXPECT_EQ(mIndex->get_SortMap(), nullptr);
  // Dropping nothing changes nothing.
  mIndex->DropSortMap(nullptr);
  EXPECT_EQ(mIndex->get_SortMap(), nullptr);
}

TEST_P(IndexCompanionTest, AnInsertedPairDropsARankMapButNotAFieldMap) {
  Companion companion;
  mIndex->put_SortMap(companion.map);
  mIndex->Create();
  mIndex->Insert(ULong(10).get(), 1);
  EXPECT_EQ(mIndex->get_SortMap(), nullptr);
  EXPECT_FALSE(companion.map->get_Exists());

  // A field map reads the values themselves: no insert makes it stale.
  smart_ptr<SortSourceFake> source = SortSourceFake::Of(kTypeULong, false);
  source->mReadOnly = true;
  smart_ptr<I_SM> fieldMap(new SM_OnFieldFile(source.get()));
  mIndex->put_SortMap(fieldMap);
  mIndex->Insert(ULong(11).get(), 2);
  EXPECT_EQ(mIndex->get_SortMap(), fieldMap);
  // A NULL is not stored: the companion is not told.
  mIndex->put_SortMap(companion.map);
  companion.map->Create();
  mIndex->Insert(nullptr, 3);
  EXPECT_EQ(mIndex->get_SortMap(), companion.map);
}

INSTANTIATE_TEST_SUITE_P(Orders, IndexCompanionTest, ::testing::Bool(), OrderName);

// Through the shared face every kind tells whether its keys are hashes or
// words, and gives a value of the field's own type to read values into.
struct FaceCase {
  char const* mName;
  int32_t mKind;
  uint32_t mType;
  bool mByWords;
  bool mHashed;
};

FaceCase const kFaceCases[] = {
    {"Byte", kIndexKind_Byte, kTypeByte, false, false},
    {"Unique", kIndexKind_Unique, kTypeULong, false, false},
    {"NonUnique", kIndexKind_NonUnique, kTypeLong, false, false},
    {"Ordered", kIndexKind_NonUniqueWithOrder, kTypeULong, false, false},
    {"String", kIndexKind_String, kTypeVarChar, false, false},
    {"UniqueString", kIndexKind_UniqueString, kTypeVarChar, false, false},
    {"ByWords", kIndexKind_String, kTypeVarChar, true, false},
    {"Hash", kIndexKind_Hash, kTypeVarChar, false, true},
    {"UniqueHash", kIndexKind_UniqueHash, kTypeVarChar, false, true},
};

class IndexFaceTest : public ::testing::TestWithParam<FaceCase> {};

TEST_P(IndexFaceTest, KindsTellTheirKeysAndTheirValueType) {
  FaceCase const& row = GetParam();
  smart_ptr<I_Value> model =
      row.mType == kTypeVarChar
          ? smart_ptr<I_Value>(internal::CreateValue_VarChar(internal::kValueNullable, 100, nullptr))
          : NewValue(row.mType);
  smart_ptr<PropertyContainer> options(new PropertyContainer());
  if (row.mByWords) options->Add(smart_ptr<I_Property>(new PropertyBoolean(u"bywords", true)));
  IndexVolume volume(false);
  IndexCreation creation;
  creation.mKind = row.mKind;
  creation.mKeyModel = model.get();
  creation.mFile = volume.File();
  creation.mName = String("face");
  creation.mOptions = options.get();
  smart_ptr<I_Index> index = MakeIndexOfKind(creation);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->get_IsHashed(), row.mHashed);
  EXPECT_EQ(index->get_IsByWords(), row.mByWords);
  ASSERT_NE(index->get_PageValue(), nullptr);
  EXPECT_EQ(index->get_PageValue()->get_Type(), model->get_Type());
  auto* paged = dynamic_cast<Index_Imp*>(index.get());
  ASSERT_NE(paged, nullptr);
  // Only the hash kinds keep keys of another type than their values.
  EXPECT_EQ(paged->get_Value()->get_Type() == model->get_Type(), !row.mHashed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexFaceTest, ::testing::ValuesIn(kFaceCases),
                         [](::testing::TestParamInfo<FaceCase> const& row) { return row.param.mName; });

// ---- the counts of searches

constexpr uint32_t kCountedKeys = 3000;
constexpr uint32_t kCountedKey = 1234;

// An index of keys 1.. over several pages, searched once for the key the
// threads search, so that every later search of it counts the same.
smart_ptr<Index_Imp> CountedIndex(IndexVolume& volume) {
  smart_ptr<Index_Imp> index(NewNotUnique(volume.File()).get());
  index->Create();
  for (uint32_t key = 1; key <= kCountedKeys; ++key) index->Insert(ULong(key).get(), key);
  EXPECT_GT(index->get_LogicalPageCount(), 3u);
  ArraySet ids(1);
  index->FindInto(*ULong(kCountedKey), ids, 0xFFFFFFFFu, 8);
  return index;
}

using Counts = std::array<int64_t, Index_Statistics::sElementCount>;

Counts CountsOf(Index_Imp& index) {
  Counts counts{};
  for (uint32_t i = 0; i < counts.size(); ++i) counts[i] = index.get_Statistics().Get(i);
  return counts;
}

void SearchCountedKey(Index_Imp& index, int times) {
  ArraySet ids(1);
  smart_ptr<I_Value> const key = ULong(kCountedKey);
  for (int n = 0; n < times; ++n) {
    index.FindInto(*key, ids, 0xFFFFFFFFu, 8);
    ASSERT_EQ(ids.get_Count(), 1u);
  }
}

// What one search of the key adds to each counter.
Counts OneSearch(Index_Imp& index) {
  Counts const before = CountsOf(index);
  SearchCountedKey(index, 1);
  Counts one = CountsOf(index);
  for (uint32_t i = 0; i < one.size(); ++i) one[i] -= before[i];
  return one;
}

void ExpectCounted(Index_Imp& index, Counts const& before, Counts const& one, int64_t searches) {
  Counts const after = CountsOf(index);
  for (uint32_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(after[i] - before[i], one[i] * searches) << Index_Statistics::sStatistics_Dict[i].name;
}

constexpr int kSearchThreads = 4;
constexpr int kSearchesEach = 1500;

// Client threads search one index in turn under the engine lock while
// another thread reads its counts: no search goes uncounted.
TEST(IndexCountsTest, SearchesOfThreadsTakingTheEngineLockInTurnAreAllCounted) {
  IndexVolume volume(false);
  smart_ptr<Index_Imp> index = CountedIndex(volume);
  Counts const one = OneSearch(*index);
  ASSERT_EQ(one[Index_Statistics::kValueSearches], 1);
  ASSERT_GT(one[Index_Statistics::kPageRequests], 0);
  Counts const before = CountsOf(*index);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    int64_t last = 0;
    while (!done.load()) {
      int64_t const now = index->get_Statistics().Get(Index_Statistics::kValueSearches);
      EXPECT_GE(now, last);
      last = now;
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kSearchThreads; ++t)
    threads.emplace_back([&] {
      for (int n = 0; n < kSearchesEach; ++n) {
        StGlobalEngineLock lock;
        SearchCountedKey(*index, 1);
      }
    });
  for (std::thread& thread : threads) thread.join();
  done = true;
  reader.join();
  ExpectCounted(*index, before, one, int64_t{kSearchThreads} * kSearchesEach);
}

// Diagnose workers run without the engine lock, each on its own field's
// index, all at once: each index counts all of its own searches.
TEST(IndexCountsTest, DiagnoseWorkersSearchingTheirOwnIndexesAtOnceCountEverySearch) {
  std::vector<std::unique_ptr<IndexVolume>> volumes;
  std::vector<smart_ptr<Index_Imp>> indexes;
  std::vector<Counts> ones, befores;
  for (int t = 0; t < kSearchThreads; ++t) {
    volumes.push_back(std::make_unique<IndexVolume>(t % 2 == 1));
    indexes.push_back(CountedIndex(*volumes.back()));
    ones.push_back(OneSearch(*indexes.back()));
    befores.push_back(CountsOf(*indexes.back()));
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kSearchThreads; ++t)
    threads.emplace_back([&, t] {
      gIsThisDiagnoseMTThread.Set(true);
      SearchCountedKey(*indexes[t], kSearchesEach);
      gIsThisDiagnoseMTThread.Set(false);
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kSearchThreads; ++t) {
    SCOPED_TRACE(t);
    ExpectCounted(*indexes[t], befores[t], ones[t], kSearchesEach);
  }
}

}  // namespace
}  // namespace tqr::test
