// What the index core shares with every kind beyond its pages: the change
// stamp that tells a sort map whether the index moved since the map was
// made, and the sort-map companion that lives and dies with the index.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zkernel/access/sorting/map_set.h"
#include "zkernel/access/sorting/sort_fakes.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/interfaces/localizable.h"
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

}  // namespace
}  // namespace tqr::test
