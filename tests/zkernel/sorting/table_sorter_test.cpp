// Table and join sorters over the test table: every path (index walk, value
// sorter, levels over map sets) against a model sort of the same records,
// with ties, NULLs, both directions and empty selections.
#include "zkernel/sorting/table_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sort_fakes.h"
#include "support/case_names.h"
#include "support/kernel_environment.h"
#include "support/table_stand_in.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/sorting/sort_order.h"

namespace tqr {
namespace {

using test::SortSourceFake;
using Cell = std::optional<int64_t>;
using Column = std::vector<Cell>;

class FieldFake final : public UnknownImpl<I_Field> {
 public:
  explicit FieldFake(smart_ptr<I_Value> model) : mModel(model) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Field::kInterfaceId, FaceOffset<I_Field>(this)}, {0, 0}};
    return kTable;
  }
  uint32_t get_Type() const override { return mModel->get_Type(); }
  smart_ptr<I_Value> get_Value() const override { return mModel; }
  String const& get_Name() const override { return mName; }
  bool get_Nullable() const override { return true; }
  bool get_IsMethod() const override { return false; }
  uint32_t get_MaxLength() const override { return 0; }
  bool get_Identity() const override { return false; }
  smart_ptr<I_PropertyContainer> get_Properties() const override { return nullptr; }
  bool get_IsNull() const override { return false; }
  void put_Value(smart_ptr<I_Value>) override {}

 private:
  smart_ptr<I_Value> mModel;
  String mName{u"f"};
};

class SourcesFake final : public UnknownImpl<I_SortSources> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }
  smart_ptr<I_SortSource> FieldSource(I_Field* field) override {
    auto found = mSources.find(StorageField(field));
    return found == mSources.end() ? nullptr : smart_ptr<I_SortSource>(found->second);
  }
  I_Field* StorageField(I_Field* field) override {
    auto found = mOwners.find(field);
    return found == mOwners.end() ? field : found->second;
  }
  uint32_t JoinColumn(I_Field* field) override {
    auto found = mJoinColumns.find(field);
    return found == mJoinColumns.end() ? 0 : found->second;
  }
  uint32_t get_CompoundIndexCount() override { return static_cast<uint32_t>(mCompounds.size()); }
  std::vector<I_Field*> CompoundIndexFields(uint32_t position) override {
    return mCompounds.at(position - 1).first;
  }
  smart_ptr<I_SortSource> CompoundIndexSource(uint32_t position) override {
    return mCompounds.at(position - 1).second;
  }
  void SwitchOffIndex(I_Field* field) override { mSwitchedOff.push_back(field); }

  std::map<I_Field*, smart_ptr<SortSourceFake>> mSources;
  std::map<I_Field*, I_Field*> mOwners;
  std::map<I_Field*, uint32_t> mJoinColumns;
  std::vector<std::pair<std::vector<I_Field*>, smart_ptr<SortSourceFake>>> mCompounds;
  std::vector<I_Field*> mSwitchedOff;
};

smart_ptr<SortSourceFake> Source(Column const& column, uint32_t type) {
  smart_ptr<SortSourceFake> source = SortSourceFake::Of(type, true);
  for (Cell const& cell : column) {
    if (!cell) {
      source->Add(nullptr);
      continue;
    }
    smart_ptr<I_Value> value = source->mModel->Clone(false);
    value->put_LLong(*cell);
    source->Add(value);
  }
  return source;
}

// A table of random columns with its fields and sources.
struct Fixture {
  Fixture(uint32_t records, std::vector<int64_t> const& spreads, uint32_t type, uint32_t seed) {
    std::mt19937 random(seed);
    mTable = new test::TableStandIn(1, nullptr, 0);
    mTable->mRecordCount = records;
    mSources = new SourcesFake();
    for (int64_t spread : spreads) {
      std::uniform_int_distribution<int64_t> draw(-spread, spread);
      Column column;
      for (uint32_t r = 0; r < records; ++r) {
        int64_t const v = draw(random);
        column.push_back(v % 4 == 0 && spread > 0 ? std::nullopt : Cell(v));
      }
      mColumns.push_back(column);
      smart_ptr<SortSourceFake> source = Source(column, type);
      smart_ptr<FieldFake> field(new FieldFake(source->mModel));
      mTable->RegisterField(field);
      mSources->mSources[field.get()] = source;
      mFields.push_back(field);
    }
  }
  smart_ptr<SortSourceFake> SourceOf(size_t column) { return mSources->mSources[mFields[column].get()]; }
  smart_ptr<SortOrder> Order(std::vector<std::pair<size_t, bool>> const& items) {
    smart_ptr<SortOrder> order = makeNewSortOrder();
    for (auto [column, ascending] : items) {
      SortItem item;
      item.mFieldIndex = static_cast<uint16_t>(column + 1);
      item.mAscending = ascending;
      order->AddSortItem(item);
    }
    return order;
  }
  smart_ptr<I_RowSet> Selection(uint32_t skipEvery) {
    smart_ptr<BitSet> bits(new BitSet(mTable->mRecordCount));
    for (uint32_t r = 1; r <= mTable->mRecordCount; ++r)
      if (skipEvery == 0 || r % skipEvery != 0) bits->Append(r);
    return MakeNewRowSet(smart_ptr<I_Set>(bits));
  }
  // -1, 0, 1 by the items: NULL smallest.
  int Compare(uint32_t a, uint32_t b, std::vector<std::pair<size_t, bool>> const& items) const {
    for (auto [column, ascending] : items) {
      Cell const& x = mColumns[column][a - 1];
      Cell const& y = mColumns[column][b - 1];
      int c = x == y ? 0 : !x ? -1 : !y ? 1 : *x < *y ? -1 : 1;
      if (!ascending) c = -c;
      if (c != 0) return c;
    }
    return 0;
  }

  smart_ptr<test::TableStandIn> mTable;
  smart_ptr<SourcesFake> mSources;
  std::vector<Column> mColumns;
  std::vector<smart_ptr<FieldFake>> mFields;
};

std::vector<uint32_t> Items(smart_ptr<ArraySet> const& set) {
  return set ? std::vector<uint32_t>(set->begin(), set->end()) : std::vector<uint32_t>();
}

struct TableSortCase {
  char const* mName;
  uint32_t mRecords;
  std::vector<int64_t> mSpreads;
  std::vector<std::pair<size_t, bool>> mItems;
  uint32_t mType;
  bool mIndexed;
  bool mSortMapsOnly;
  Sorter_OnTable::Path mPath;
};

class TableSorterTest : public ::testing::TestWithParam<TableSortCase> {};

TEST_P(TableSorterTest, MatchesTheModelSort) {
  TableSortCase const& row = GetParam();
  Fixture fixture(row.mRecords, row.mSpreads, row.mType, row.mRecords + 3);
  for (size_t c = 0; c < row.mSpreads.size(); ++c) fixture.SourceOf(c)->mIndexed = row.mIndexed;
  smart_ptr<I_RowSet> selection = fixture.Selection(3);
  std::vector<uint32_t> selected;
  for (uint32_t r = 1; r <= row.mRecords; ++r)
    if (r % 3 != 0) selected.push_back(r);
  auto sorter =
      smart_ptr<Sorter_OnTable>(new Sorter_OnTable(fixture.mTable, selection, fixture.Order(row.mItems),
                                                   false, false, row.mSortMapsOnly, fixture.mSources));
  sorter->Sort();
  EXPECT_EQ(sorter->get_Path(), row.mPath);
  std::vector<uint32_t> const got = Items(sorter->get_Result());
  smart_ptr<BitSet> groups = sorter->get_GroupStarts();
  ASSERT_EQ(got.size(), selected.size());
  ASSERT_TRUE(groups);

  std::vector<uint32_t> model = selected;
  std::stable_sort(model.begin(), model.end(),
                   [&](uint32_t a, uint32_t b) { return fixture.Compare(a, b, row.mItems) < 0; });
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(fixture.Compare(got[i], model[i], row.mItems), 0) << "position " << i + 1;
  std::vector<uint32_t> sortedGot = got;
  std::sort(sortedGot.begin(), sortedGot.end());
  EXPECT_EQ(sortedGot, selected);
  for (uint32_t p = 1; p <= got.size(); ++p)
    ASSERT_EQ(groups->Include(p), p == 1 || fixture.Compare(got[p - 1], got[p - 2], row.mItems) != 0) << p;

  // Ties: the index walk keeps index order (record ids ascending) in both
  // directions; the value sorter lists a descending sort as the exact reverse.
  if (row.mPath == Sorter_OnTable::Path::Index || row.mPath == Sorter_OnTable::Path::Values) {
    bool const reverseTies = row.mPath == Sorter_OnTable::Path::Values && !row.mItems[0].second;
    for (size_t i = 1; i < got.size(); ++i) {
      if (fixture.Compare(got[i], got[i - 1], row.mItems) == 0) {
        ASSERT_EQ(got[i] > got[i - 1], !reverseTies) << "position " << i + 1;
      }
    }
  }
}

using P = Sorter_OnTable::Path;

INSTANTIATE_TEST_SUITE_P(
    Orders, TableSorterTest,
    ::testing::Values(
        TableSortCase{
            "index ascending nulls first", 300, {10}, {{0, true}}, kTypeLLong, true, false, P::Index},
        TableSortCase{
            "index descending nulls last", 300, {10}, {{0, false}}, kTypeLLong, true, false, P::Index},
        TableSortCase{"values ascending", 300, {10}, {{0, true}}, kTypeDouble, false, false, P::Values},
        TableSortCase{
            "values descending ties reversed", 300, {10}, {{0, false}}, kTypeDouble, false, false, P::Values},
        TableSortCase{
            "levels for one item with maps only", 300, {10}, {{0, false}}, kTypeLLong, true, true, P::Levels},
        TableSortCase{
            "two levels", 400, {3, 20}, {{0, true}, {1, false}}, kTypeLLong, false, false, P::Levels},
        TableSortCase{"three levels many ties",
                      500,
                      {1, 2, 2},
                      {{2, false}, {0, true}, {1, false}},
                      kTypeLLong,
                      false,
                      false,
                      P::Levels},
        TableSortCase{"one record", 2, {5}, {{0, true}}, kTypeLLong, true, false, P::Index},
        TableSortCase{
            "all values equal", 50, {0, 0}, {{0, true}, {1, false}}, kTypeLLong, false, false, P::Levels}),
    [](::testing::TestParamInfo<TableSortCase> const& row) {
      return test::CaseName(row.index, row.param.mName);
    });

TEST(TableSorterNothing, EmptySelectionOrOrderGiveNoResult) {
  Fixture fixture(10, {5}, kTypeLLong, 1);
  smart_ptr<I_RowSet> empty = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(10)));
  for (auto sorter : {MakeNewTableSorter(fixture.mTable, empty, fixture.Order({{0, true}}), false, false,
                                         false, fixture.mSources),
                      MakeNewTableSorter(fixture.mTable, fixture.Selection(0), makeNewSortOrder(), false,
                                         false, false, fixture.mSources),
                      MakeNewTableSorter(fixture.mTable, fixture.Selection(0), nullptr, false, false, false,
                                         fixture.mSources)}) {
    sorter->Sort();
    EXPECT_EQ(sorter->get_Result(), nullptr);
    EXPECT_EQ(sorter->get_GroupStarts(), nullptr);
  }
}

TEST(TableSorterIndex, SelectedRecordsThatAreAllNullComeBackAlone) {
  Fixture fixture(6, {}, kTypeLLong, 1);
  smart_ptr<SortSourceFake> source = Source({1, std::nullopt, 2, std::nullopt, std::nullopt, 3}, kTypeLLong);
  source->mIndexed = true;
  smart_ptr<FieldFake> field(new FieldFake(source->mModel));
  fixture.mTable->RegisterField(field);
  fixture.mSources->mSources[field.get()] = source;
  smart_ptr<BitSet> bits(new BitSet(6));
  bits->Append(2);
  bits->Append(5);
  auto sorter = MakeNewTableSorter(fixture.mTable, MakeNewRowSet(smart_ptr<I_Set>(bits)),
                                   fixture.Order({{0, false}}), false, false, false, fixture.mSources);
  sorter->Sort();
  EXPECT_EQ(Items(sorter->get_Result()), (std::vector<uint32_t>{2, 5}));
  EXPECT_EQ(sorter->get_GroupStarts()->get_Count(), 1u);
}

TEST(TableSorterLevels, DistinctFirstKeysNeverAskForTheSecondMap) {
  Fixture fixture(100, {1000000, 5}, kTypeLLong, 9);
  // Make the first column distinct.
  smart_ptr<SortSourceFake> first = fixture.SourceOf(0);
  for (uint32_t r = 1; r <= 100; ++r) {
    first->mValues[r - 1] = first->mModel->Clone(false);
    first->mValues[r - 1]->put_LLong(r * 7 % 101);
  }
  fixture.SourceOf(0)->mStamp++;
  auto sorter =
      MakeNewTableSorter(fixture.mTable, fixture.Selection(0), fixture.Order({{0, true}, {1, true}}), false,
                         false, true, fixture.mSources);
  sorter->Sort();
  EXPECT_EQ(fixture.SourceOf(1)->mWalks, 0u);
  EXPECT_EQ(fixture.SourceOf(1)->get_SortMap(), nullptr);
  EXPECT_EQ(sorter->get_GroupStarts()->get_Count(), 100u);
}

TEST(TableSorterLevels, KeepsTheGroupsBeforeEachLevel) {
  Fixture fixture(200, {1, 2, 50}, kTypeLLong, 4);
  std::vector<std::pair<size_t, bool>> const items{{0, true}, {1, true}, {2, false}};
  auto sorter = MakeNewTableSorter(fixture.mTable, fixture.Selection(0), fixture.Order(items), true, false,
                                   false, fixture.mSources);
  sorter->Sort();
  auto const* levels = sorter->get_LevelGroups();
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->size(), 2u);
  std::vector<uint32_t> const got = Items(sorter->get_Result());
  for (size_t level = 0; level < 2; ++level) {
    std::vector<std::pair<size_t, bool>> const before(items.begin(), items.begin() + level + 1);
    for (uint32_t p = 1; p <= got.size(); ++p)
      ASSERT_EQ((*levels)[level]->Include(p), p == 1 || fixture.Compare(got[p - 1], got[p - 2], before) != 0)
          << "level " << level + 2 << " position " << p;
  }
}

TEST(TableSorterLevels, ALaterLevelWithoutSortMapIsSortedByItsValues) {
  Fixture fixture(300, {2, 30}, kTypeLLong, 5);
  fixture.SourceOf(1)->mHasIndex = false;  // no rank map can be made
  std::vector<std::pair<size_t, bool>> const items{{0, true}, {1, false}};
  auto sorter = MakeNewTableSorter(fixture.mTable, fixture.Selection(0), fixture.Order(items), false, false,
                                   true, fixture.mSources);
  sorter->Sort();
  std::vector<uint32_t> const got = Items(sorter->get_Result());
  ASSERT_EQ(got.size(), 300u);
  for (size_t i = 1; i < got.size(); ++i) ASSERT_LE(fixture.Compare(got[i - 1], got[i], items), 0) << i;
  smart_ptr<BitSet> groups = sorter->get_GroupStarts();
  for (uint32_t p = 2; p <= got.size(); ++p)
    ASSERT_EQ(groups->Include(p), fixture.Compare(got[p - 1], got[p - 2], items) != 0) << p;
}

TEST(TableSorterLevels, AddSortOrderContinuesTheSort) {
  Fixture fixture(200, {2, 40}, kTypeLLong, 6);
  for (bool sortMapsOnly : {true, false}) {
    auto sorter = MakeNewTableSorter(fixture.mTable, fixture.Selection(0), fixture.Order({{0, true}}), false,
                                     false, sortMapsOnly, fixture.mSources);
    sorter->Sort();
    sorter->AddSortOrder(*fixture.Order({{1, false}}));
    std::vector<std::pair<size_t, bool>> const items{{0, true}, {1, false}};
    std::vector<uint32_t> const got = Items(sorter->get_Result());
    for (size_t i = 1; i < got.size(); ++i)
      ASSERT_LE(fixture.Compare(got[i - 1], got[i], items), 0) << sortMapsOnly << " " << i;
  }
}

TEST(TableSorterRetry, AFailingSortMapIsRebuiltTwiceThenTheErrorPasses) {
  for (uint32_t failures : {2u, 3u}) {
    Fixture fixture(50, {5}, kTypeLLong, 7);
    fixture.SourceOf(0)->mFailWalks = failures;
    auto sorter = smart_ptr<Sorter_OnTable>(new Sorter_OnTable(fixture.mTable, fixture.Selection(0),
                                                               fixture.Order({{0, true}}), false, false, true,
                                                               fixture.mSources));
    if (failures < 3) {
      sorter->Sort();
      EXPECT_EQ(sorter->get_Failures(), failures);
      EXPECT_EQ(fixture.SourceOf(0)->mReindexed, failures);
      EXPECT_EQ(Items(sorter->get_Result()).size(), 50u);
    } else {
      EXPECT_THROW(sorter->Sort(), xIndexError);
    }
  }
}

TEST(TableSorterCompound, MergesOnlyRunsOfTheSameDirection) {
  for (bool sameDirection : {true, false}) {
    Fixture fixture(120, {3, 3, 10}, kTypeLLong, 8);
    // The compound index orders by (x, y): one value per record.
    Column combined;
    for (uint32_t r = 1; r <= 120; ++r) {
      Cell const& x = fixture.mColumns[0][r - 1];
      Cell const& y = fixture.mColumns[1][r - 1];
      combined.push_back(!x && !y ? std::nullopt : Cell((x ? *x + 10 : 0) * 100 + (y ? *y + 10 : 0)));
    }
    smart_ptr<SortSourceFake> compound = Source(combined, kTypeLLong);
    fixture.mSources->mCompounds.push_back({{fixture.mFields[0].get(), fixture.mFields[1].get()}, compound});
    std::vector<std::pair<size_t, bool>> const items{{0, true}, {1, sameDirection}, {2, true}};
    smart_ptr<SortOrder> order = fixture.Order(items);
    auto sorter = smart_ptr<Sorter_OnTable>(
        new Sorter_OnTable(fixture.mTable, fixture.Selection(0), order, false, true, true, fixture.mSources));
    sorter->Sort();
    EXPECT_EQ(sorter->get_ItemCount(), sameDirection ? 2u : 3u);
    EXPECT_EQ(order->GetSortItemCount(), 3u);  // the caller's order keeps its items
    EXPECT_EQ(compound->mWalks > 0, sameDirection);
    std::vector<uint32_t> const got = Items(sorter->get_Result());
    for (size_t i = 1; i < got.size(); ++i) ASSERT_LE(fixture.Compare(got[i - 1], got[i], items), 0) << i;
  }
}

TEST(JoinSorter, RowsWithoutARecordComeFirstAscending) {
  // The joined table (column values) and the join result of four rows.
  Fixture base(3, {}, kTypeLLong, 1);
  smart_ptr<SortSourceFake> source = Source({30, 10, 20}, kTypeLLong);
  smart_ptr<FieldFake> baseField(new FieldFake(source->mModel));
  smart_ptr<FieldFake> joinField(new FieldFake(source->mModel));
  smart_ptr<test::TableStandIn> joinTable(new test::TableStandIn(2, nullptr, 0));
  joinTable->mRecordCount = 4;
  joinTable->RegisterField(joinField);
  smart_ptr<SourcesFake> sources(new SourcesFake());
  sources->mSources[baseField.get()] = source;
  sources->mOwners[joinField.get()] = baseField.get();
  sources->mJoinColumns[joinField.get()] = 2;
  std::vector<std::vector<uint32_t>> const rows{{1, 3}, {2, 0}, {3, 1}, {1, 2}};
  JoinRowReader reader = [&rows](uint32_t row, uint32_t table) { return rows.at(row).at(table); };
  smart_ptr<SortOrder> order = makeNewSortOrder();
  SortItem item;
  item.mFieldIndex = 1;
  order->AddSortItem(item);
  auto sorter = MakeNewJoinSorter(joinTable, reader, order, false, sources);
  sorter->Sort();
  EXPECT_EQ(Items(sorter->get_Result()), (std::vector<uint32_t>{2, 4, 1, 3}));
  EXPECT_EQ(sorter->get_GroupStarts()->get_Count(), 4u);

  smart_ptr<test::TableStandIn> emptyJoin(new test::TableStandIn(3, nullptr, 0));
  auto nothing = MakeNewJoinSorter(emptyJoin, reader, order, false, sources);
  nothing->Sort();
  EXPECT_EQ(nothing->get_Result(), nullptr);
}

// A column of the join result itself keeps no index through the sort; a
// column read from a joined table keeps its own.
TEST(JoinSorter, OnlyTheJoinsOwnColumnsHaveTheirIndexSwitchedOff) {
  smart_ptr<SortSourceFake> base = Source({30, 10, 20}, kTypeLLong);
  smart_ptr<SortSourceFake> own = Source({5, 5, 1, 5}, kTypeLLong);
  smart_ptr<FieldFake> baseField(new FieldFake(base->mModel));
  smart_ptr<FieldFake> readField(new FieldFake(base->mModel));
  smart_ptr<FieldFake> ownField(new FieldFake(own->mModel));
  smart_ptr<test::TableStandIn> joinTable(new test::TableStandIn(2, nullptr, 0));
  joinTable->mRecordCount = 4;
  joinTable->RegisterField(ownField);
  joinTable->RegisterField(readField);
  smart_ptr<SourcesFake> sources(new SourcesFake());
  sources->mSources[baseField.get()] = base;
  sources->mSources[ownField.get()] = own;
  sources->mOwners[readField.get()] = baseField.get();
  sources->mJoinColumns[readField.get()] = 1;
  std::vector<std::vector<uint32_t>> const rows{{3}, {1}, {2}, {1}};
  JoinRowReader reader = [&rows](uint32_t row, uint32_t table) { return rows.at(row).at(table); };
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (uint16_t position : {1, 2}) {
    SortItem item;
    item.mFieldIndex = position;
    order->AddSortItem(item);
  }
  auto sorter = MakeNewJoinSorter(joinTable, reader, order, false, sources);
  sorter->Sort();
  EXPECT_EQ(sources->mSwitchedOff, std::vector<I_Field*>{ownField.get()});
  // By the own column, then by the joined table's value: 1, then 5 with 20, 30, 30.
  EXPECT_EQ(Items(sorter->get_Result()), (std::vector<uint32_t>{3, 1, 2, 4}));
}

}  // namespace
}  // namespace tqr
