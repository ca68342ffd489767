// Table and join sorters over real tables: every path (index walk, value
// sorter, levels over map sets) against a model sort of the same records,
// with ties, NULLs, both directions and empty selections, through the
// table's own sort sources and through sources of the same values whose
// index a test can break or count.
#include "zkernel/access/sorting/table_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sort_fakes.h"
#include "support/case_names.h"
#include "support/real_table.h"
#include "zkernel/access/sorting/sort_first_rows.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/proxy_field.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/sorting/sort_order.h"

namespace tqr {
namespace table_sorter_test {
namespace {

using test::SortSourceFake;
using Cell = std::optional<int64_t>;
using Column = std::vector<Cell>;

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

// A real table of random columns "c1".. (nullable with every fourth value
// NULL unless asked otherwise, indexed when asked) with sources of the same
// values whose index a test steers.
struct Fixture {
  Fixture(uint32_t records, std::vector<int64_t> const& spreads, uint32_t type, uint32_t seed,
          bool indexed = false, bool nullable = true) {
    std::mt19937 random(seed);
    for (size_t c = 0; c < spreads.size(); ++c) {
      std::u16string const name = u"c" + std::u16string(1, static_cast<char16_t>(u'1' + c));
      uint16_t const flags =
          static_cast<uint16_t>((nullable ? kFieldFlagNullable : 0) | (indexed ? kFieldFlagIndexed : 0));
      mFields.push_back(mTable.Add(name.c_str(), type, flags));
      Column column;
      std::uniform_int_distribution<int64_t> draw(-spreads[c], spreads[c]);
      for (uint32_t r = 0; r < records; ++r) {
        int64_t const v = draw(random);
        column.push_back(nullable && v % 4 == 0 && spreads[c] > 0 ? std::nullopt : Cell(v));
      }
      mColumns.push_back(column);
    }
    for (uint32_t r = 0; r < records; ++r)
      mTable.AddRecord([&] {
        for (size_t c = 0; c < mFields.size(); ++c) {
          I_Value* value = mFields[c]->get_ValueForUpdate(kValueAccess_ForAdd);
          if (mColumns[c][r])
            value->put_LLong(*mColumns[c][r]);
          else
            value->put_IsNull(true);
        }
      });
    for (size_t c = 0; c < mFields.size(); ++c)
      mSources->mSources[mFields[c].get()] = Source(mColumns[c], type);
  }
  smart_ptr<I_TableEx> Table() { return smart_ptr<I_TableEx>(&mTable.table()); }
  smart_ptr<I_SortSources> RealSources() { return mTable->get_SortSources(); }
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
    uint32_t const records = mTable->get_RecordCount();
    smart_ptr<BitSet> bits(new BitSet(records));
    for (uint32_t r = 1; r <= records; ++r)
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

  test::RealTable mTable;
  smart_ptr<SourcesFake> mSources{new SourcesFake()};
  std::vector<Column> mColumns;
  std::vector<smart_ptr<Field_Imp>> mFields;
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
  Fixture fixture(row.mRecords, row.mSpreads, row.mType, row.mRecords + 3, row.mIndexed);
  for (size_t c = 0; c < row.mSpreads.size(); ++c) fixture.SourceOf(c)->mIndexed = row.mIndexed;
  std::vector<uint32_t> selected;
  for (uint32_t r = 1; r <= row.mRecords; ++r)
    if (r % 3 != 0) selected.push_back(r);
  for (bool const real : {true, false}) {
    SCOPED_TRACE(real ? "the table's own sources" : "sources of the same values");
    auto sorter = smart_ptr<Sorter_OnTable>(new Sorter_OnTable(
        fixture.Table(), fixture.Selection(3), fixture.Order(row.mItems), false, false, row.mSortMapsOnly,
        real ? fixture.RealSources() : smart_ptr<I_SortSources>(fixture.mSources)));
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
    // directions; the value sorter lists a descending sort as the exact
    // reverse, but for the integers narrower than 64 bits.
    if (row.mPath == Sorter_OnTable::Path::Index || row.mPath == Sorter_OnTable::Path::Values) {
      bool const narrow = row.mType == kTypeLong || row.mType == kTypeShort;
      bool const reverseTies = row.mPath == Sorter_OnTable::Path::Values && !row.mItems[0].second && !narrow;
      for (size_t i = 1; i < got.size(); ++i) {
        if (fixture.Compare(got[i], got[i - 1], row.mItems) == 0) {
          ASSERT_EQ(got[i] > got[i - 1], !reverseTies) << "position " << i + 1;
        }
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
            "narrow integers by values", 300, {10}, {{0, true}}, kTypeLong, false, false, P::Values},
        TableSortCase{
            "narrow integers descending", 300, {10}, {{0, false}}, kTypeShort, false, false, P::Values},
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

// With the first rows asked for, the value path lists the head of its whole
// order, ties and NULLs where the whole sort puts them; the sort after it
// (the scope still standing) lists every row.
TEST(TableSorterFirstRows, ListsTheHeadOfTheWholeOrder) {
  for (uint32_t const type : {kTypeDouble, kTypeLong, kTypeLLong}) {
    for (bool const ascending : {true, false}) {
      Fixture fixture(200, {6}, type, 11);
      auto sort = [&](uint64_t first) {
        StSortFirstRows scope(first);
        auto sorter = smart_ptr<Sorter_OnTable>(new Sorter_OnTable(fixture.Table(), fixture.Selection(4),
                                                                   fixture.Order({{0, ascending}}), false,
                                                                   false, false, fixture.RealSources()));
        sorter->Sort();
        EXPECT_EQ(sorter->get_Path(), Sorter_OnTable::Path::Values);
        std::vector<uint32_t> items = Items(sorter->get_Result());
        sorter->Sort();
        EXPECT_EQ(Items(sorter->get_Result()).size(), 150u);
        return items;
      };
      std::vector<uint32_t> const whole = sort(0);
      ASSERT_EQ(whole.size(), 150u);
      for (uint64_t const first : {1u, 2u, 37u, 149u, 150u, 400u}) {
        SCOPED_TRACE("type " + std::to_string(type) + (ascending ? " ascending" : " descending") +
                     ", first " + std::to_string(first));
        std::vector<uint32_t> const head(
            whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(first, 150)));
        EXPECT_EQ(sort(first), head);
      }
    }
  }
}

// A few records of an indexed integer column are sorted by their numbers:
// below zero, past 32 bits, NULLs first ascending and last descending, ties
// by record id in both directions, a group for each value.
TEST(TableSorterFew, IndexedIntegersSortByTheirNumbers) {
  struct Kind {
    uint32_t mType;
    int64_t mSpread;
  };
  for (Kind const kind : {Kind{kTypeLLong, int64_t{1} << 50}, Kind{kTypeLLong, 5},
                          Kind{kTypeLong, 2000000000}, Kind{kTypeLong, 3}, Kind{kTypeShort, 30000}}) {
    Fixture fixture(3300, {kind.mSpread}, kind.mType, 17, true);
    smart_ptr<BitSet> bits(new BitSet(3300));
    std::vector<uint32_t> selected;
    for (uint32_t r = 7; r <= 3300; r += 41) {
      bits->Append(r);
      selected.push_back(r);
    }
    for (bool const ascending : {true, false}) {
      SCOPED_TRACE("type " + std::to_string(kind.mType) + ", spread " + std::to_string(kind.mSpread) +
                   (ascending ? " ascending" : " descending"));
      std::vector<std::pair<size_t, bool>> const items{{0, ascending}};
      auto sorter = smart_ptr<Sorter_OnTable>(
          new Sorter_OnTable(fixture.Table(), MakeNewRowSet(smart_ptr<I_Set>(bits.get())),
                             fixture.Order(items), false, false, false, fixture.RealSources()));
      sorter->Sort();
      EXPECT_EQ(sorter->get_Path(), Sorter_OnTable::Path::Values);
      std::vector<uint32_t> model = selected;
      std::stable_sort(model.begin(), model.end(),
                       [&](uint32_t a, uint32_t b) { return fixture.Compare(a, b, items) < 0; });
      EXPECT_EQ(Items(sorter->get_Result()), model);
      smart_ptr<BitSet> groups = sorter->get_GroupStarts();
      ASSERT_TRUE(groups);
      for (uint32_t p = 1; p <= model.size(); ++p)
        ASSERT_EQ(groups->Include(p), p == 1 || fixture.Compare(model[p - 1], model[p - 2], items) != 0) << p;
    }
  }
}

TEST(TableSorterNothing, EmptySelectionOrOrderGiveNoResult) {
  Fixture fixture(10, {5}, kTypeLLong, 1);
  smart_ptr<I_RowSet> empty = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(10)));
  for (auto sorter : {MakeNewTableSorter(fixture.Table(), empty, fixture.Order({{0, true}}), false, false,
                                         false, fixture.mSources),
                      MakeNewTableSorter(fixture.Table(), fixture.Selection(0), makeNewSortOrder(), false,
                                         false, false, fixture.mSources),
                      MakeNewTableSorter(fixture.Table(), fixture.Selection(0), nullptr, false, false, false,
                                         fixture.mSources)}) {
    sorter->Sort();
    EXPECT_EQ(sorter->get_Result(), nullptr);
    EXPECT_EQ(sorter->get_GroupStarts(), nullptr);
  }
}

TEST(TableSorterIndex, SelectedRecordsThatAreAllNullComeBackAlone) {
  test::RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"n", kTypeLLong, kFieldFlagIndexed | kFieldFlagNullable);
  for (Cell const cell : {Cell(1), Cell(), Cell(2), Cell(), Cell(), Cell(3)})
    table.AddRecord([&] {
      if (cell)
        field->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(*cell);
      else
        field->put_IsNull(true, kValueAccess_ForAdd);
    });
  smart_ptr<BitSet> bits(new BitSet(6));
  bits->Append(2);
  bits->Append(5);
  smart_ptr<SortOrder> order = makeNewSortOrder();
  SortItem item;
  item.mFieldIndex = 1;
  item.mAscending = false;
  order->AddSortItem(item);
  auto sorter = smart_ptr<Sorter_OnTable>(new Sorter_OnTable(smart_ptr<I_TableEx>(&table.table()),
                                                             MakeNewRowSet(smart_ptr<I_Set>(bits)), order,
                                                             false, false, false, table->get_SortSources()));
  sorter->Sort();
  EXPECT_EQ(sorter->get_Path(), Sorter_OnTable::Path::Index);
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
      MakeNewTableSorter(fixture.Table(), fixture.Selection(0), fixture.Order({{0, true}, {1, true}}), false,
                         false, true, fixture.mSources);
  sorter->Sort();
  EXPECT_EQ(fixture.SourceOf(1)->mWalks, 0u);
  EXPECT_EQ(fixture.SourceOf(1)->get_SortMap(), nullptr);
  EXPECT_EQ(sorter->get_GroupStarts()->get_Count(), 100u);
}

TEST(TableSorterLevels, KeepsTheGroupsBeforeEachLevel) {
  Fixture fixture(200, {1, 2, 50}, kTypeLLong, 4, true);
  std::vector<std::pair<size_t, bool>> const items{{0, true}, {1, true}, {2, false}};
  auto sorter = MakeNewTableSorter(fixture.Table(), fixture.Selection(0), fixture.Order(items), true, false,
                                   false, fixture.RealSources());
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

// The second field has no index, so no rank map can be made of it.
TEST(TableSorterLevels, ALaterLevelWithoutSortMapIsSortedByItsValues) {
  Fixture fixture(300, {2, 30}, kTypeLLong, 5, true);
  fixture.mFields[1]->put_Indexed(false);
  std::vector<std::pair<size_t, bool>> const items{{0, true}, {1, false}};
  auto sorter = MakeNewTableSorter(fixture.Table(), fixture.Selection(0), fixture.Order(items), false, false,
                                   true, fixture.RealSources());
  sorter->Sort();
  std::vector<uint32_t> const got = Items(sorter->get_Result());
  ASSERT_EQ(got.size(), 300u);
  for (size_t i = 1; i < got.size(); ++i) ASSERT_LE(fixture.Compare(got[i - 1], got[i], items), 0) << i;
  smart_ptr<BitSet> groups = sorter->get_GroupStarts();
  for (uint32_t p = 2; p <= got.size(); ++p)
    ASSERT_EQ(groups->Include(p), fixture.Compare(got[p - 1], got[p - 2], items) != 0) << p;
}

TEST(TableSorterLevels, AddSortOrderContinuesTheSort) {
  Fixture fixture(200, {2, 40}, kTypeLLong, 6, true);
  for (bool sortMapsOnly : {true, false}) {
    auto sorter = MakeNewTableSorter(fixture.Table(), fixture.Selection(0), fixture.Order({{0, true}}), false,
                                     false, sortMapsOnly, fixture.RealSources());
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
    auto sorter = smart_ptr<Sorter_OnTable>(new Sorter_OnTable(fixture.Table(), fixture.Selection(0),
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

// The table's compound index over (c1, c2) stands for a run of items of one
// direction; over nullable fields it stands for none, since a key with a
// NULL part is not stored.
TEST(TableSorterCompound, MergesOnlyRunsOfTheSameDirectionOverFieldsWithoutNulls) {
  for (bool const nullable : {false, true})
    for (bool const sameDirection : {true, false}) {
      SCOPED_TRACE(std::string(nullable ? "nullable, " : "not nullable, ") +
                   (sameDirection ? "same direction" : "opposite directions"));
      Fixture fixture(120, {3, 3, 10}, kTypeLLong, 8, false, nullable);
      std::vector<I_Field*> const keyFields{fixture.mFields[0].get(), fixture.mFields[1].get()};
      ASSERT_TRUE(fixture.mTable->CreateCompoundIndex(String(u"c12"), keyFields, false));
      std::vector<std::pair<size_t, bool>> const items{{0, true}, {1, sameDirection}, {2, true}};
      smart_ptr<SortOrder> order = fixture.Order(items);
      auto sorter = smart_ptr<Sorter_OnTable>(new Sorter_OnTable(fixture.Table(), fixture.Selection(0), order,
                                                                 false, true, true, fixture.RealSources()));
      sorter->Sort();
      EXPECT_EQ(sorter->get_ItemCount(), sameDirection && !nullable ? 2u : 3u);
      EXPECT_EQ(order->GetSortItemCount(), 3u);  // the caller's order keeps its items
      std::vector<uint32_t> const got = Items(sorter->get_Result());
      ASSERT_EQ(got.size(), 120u);
      smart_ptr<BitSet> groups = sorter->get_GroupStarts();
      for (size_t i = 1; i < got.size(); ++i) {
        ASSERT_LE(fixture.Compare(got[i - 1], got[i], items), 0) << i;
        ASSERT_EQ(groups->Include(static_cast<uint32_t>(i + 1)),
                  fixture.Compare(got[i - 1], got[i], items) != 0)
            << i;
      }
    }
}

// A source table of one nullable LLong column "v" of the values given.
struct SourceTable {
  explicit SourceTable(char16_t const* name, std::vector<int64_t> const& values)
      : table(test::RealTable::kNoDatabase, name) {
    field = table.Add(u"v", kTypeLLong, kFieldFlagNullable);
    for (int64_t value : values)
      table.AddRecord([&] { field->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(value); });
  }
  test::RealTable table;
  smart_ptr<Field_Imp> field;
};

// A join result over two source tables with the rows (pairs of record ids) given.
struct Join {
  Join(SourceTable& first, SourceTable& second, std::vector<std::pair<uint32_t, uint32_t>> const& pairs) {
    rows = table->MakeJoinStorage(
        {smart_ptr<tqr::Table>(&first.table.table()), smart_ptr<tqr::Table>(&second.table.table())});
    for (auto [a, b] : pairs) rows->AppendPair(a, b);
  }
  // The join's column over a source's field, reading the source at `column`.
  I_Field* Column(Field_Imp& field, int32_t column) {
    smart_ptr<I_Field> proxy = CreateProxyField(&field, table.get());
    static_cast<I_FieldEx*>(proxy->QueryInterface(kIID_FieldEx))->put_JoinColumnIndex(column);
    return proxy.get();
  }
  JoinRowReader Reader() const {
    smart_ptr<TableStorage_Join_Array> const all = rows;
    return [all](uint32_t row, uint32_t source) {
      return row < all->get_RecordCount() && source < all->get_TableCount() ? all->get_RowItem(row, source)
                                                                            : 0;
    };
  }
  smart_ptr<I_TableEx> Table() const { return smart_ptr<I_TableEx>(table.get()); }

  smart_ptr<Table_Join> table{new Table_Join(nullptr, String(u"j"), -9)};
  smart_ptr<TableStorage_Join_Array> rows;
};

smart_ptr<SortOrder> ByPositions(std::vector<uint16_t> const& positions) {
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (uint16_t position : positions) {
    SortItem item;
    item.mFieldIndex = position;
    order->AddSortItem(item);
  }
  return order;
}

TEST(JoinSorter, RowsWithoutARecordComeFirstAscending) {
  // The join column reads the second source (30, 10, 20) in rows of four.
  SourceTable first(u"first", {1, 2, 3});
  SourceTable second(u"second", {30, 10, 20});
  Join join(first, second, {{1, 3}, {2, 0}, {3, 1}, {1, 2}});
  join.Column(*second.field, 2);
  smart_ptr<SortOrder> order = ByPositions({1});
  auto sorter = MakeNewJoinSorter(join.Table(), join.Reader(), order, false, join.table->get_SortSources());
  sorter->Sort();
  EXPECT_EQ(Items(sorter->get_Result()), (std::vector<uint32_t>{2, 4, 1, 3}));
  EXPECT_EQ(sorter->get_GroupStarts()->get_Count(), 4u);

  Join empty(first, second, {});
  empty.Column(*second.field, 2);
  auto nothing =
      MakeNewJoinSorter(empty.Table(), empty.Reader(), order, false, empty.table->get_SortSources());
  nothing->Sort();
  EXPECT_EQ(nothing->get_Result(), nullptr);
}

// A column of the join result itself keeps no index through the sort; a
// column read from a joined table keeps its own. The sources record what
// the sorter switches off.
TEST(JoinSorter, OnlyTheJoinsOwnColumnsHaveTheirIndexSwitchedOff) {
  SourceTable base(u"base", {30, 10, 20});
  Join join(base, base, {{3, 0}, {1, 0}, {2, 0}, {1, 0}});
  I_Field* ownField = join.Column(*base.field, 0);
  I_Field* readField = join.Column(*base.field, 1);
  smart_ptr<SortSourceFake> baseValues = Source({30, 10, 20}, kTypeLLong);
  smart_ptr<SortSourceFake> own = Source({5, 5, 1, 5}, kTypeLLong);
  smart_ptr<SourcesFake> sources(new SourcesFake());
  sources->mSources[base.field.get()] = baseValues;
  sources->mSources[ownField] = own;
  sources->mOwners[readField] = base.field.get();
  sources->mJoinColumns[readField] = 1;
  auto sorter = MakeNewJoinSorter(join.Table(), join.Reader(), ByPositions({1, 2}), false, sources);
  sorter->Sort();
  EXPECT_EQ(sources->mSwitchedOff, std::vector<I_Field*>{ownField});
  // By the own column, then by the joined table's value: 1, then 5 with 20, 30, 30.
  EXPECT_EQ(Items(sorter->get_Result()), (std::vector<uint32_t>{3, 1, 2, 4}));
}

}  // namespace
}  // namespace table_sorter_test
}  // namespace tqr
