// Sorting a stored field of a real table through its paged index: the
// table sorter's index walk and its sort maps against a model sort, and the
// rank map that must not outlive any change of the index it was made from.
#include "zkernel/catalog/tables/field_sort_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/real_table.h"
#include "support/swapped_volume.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/access/sorting/table_sorter.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/sorting/sort_order.h"

namespace tqr {
namespace field_sort_source_test {
namespace {

using test::RealTable;
using Cell = std::optional<int32_t>;

// A table of two indexed Long fields, the first nullable, filled with
// random values (every fifth NULL) through the table, which keeps the
// indexes record by record.
class RealIndexSortTest : public ::testing::Test {
 protected:
  void Fill(uint32_t records, int32_t spread) {
    std::mt19937 random(records * 31u + static_cast<uint32_t>(spread));
    std::uniform_int_distribution<int32_t> draw(-spread, spread);
    for (uint32_t r = 0; r < records; ++r) {
      Cell a = r % 5 == 2 ? Cell() : Cell(draw(random));
      Cell b = Cell(draw(random));
      mTable.AddRecord([&] {
        Put(*mA, a, kValueAccess_ForAdd);
        Put(*mB, b, kValueAccess_ForAdd);
      });
      mColumns[0].push_back(a);
      mColumns[1].push_back(b);
    }
  }
  static void Put(Field_Imp& field, Cell cell, EValueAccess access) {
    I_Value* value = field.get_ValueForUpdate(access);
    if (cell)
      value->put_Long(*cell);
    else
      value->put_IsNull(true);
  }
  // Changes one record's value of field A through the table, index included.
  void Update(uint32_t record, Cell cell) {
    mTable.Load(record);
    Put(*mA, cell, kValueAccess_ForUpdate);
    mTable->UpdateRecord();
    mColumns[0][record - 1] = cell;
  }
  Index_Imp* PagedIndexOf(Field_Imp& field) {
    return dynamic_cast<Index_Imp*>(field.get_Storage()->get_Index(false));
  }
  smart_ptr<SortOrder> Order(std::vector<std::pair<uint16_t, bool>> const& items) {
    smart_ptr<SortOrder> order = makeNewSortOrder();
    for (auto [position, ascending] : items) {
      SortItem item;
      item.mFieldIndex = position;
      item.mAscending = ascending;
      order->AddSortItem(item);
    }
    return order;
  }
  int Compare(uint32_t a, uint32_t b, std::vector<std::pair<uint16_t, bool>> const& items) const {
    for (auto [position, ascending] : items) {
      Cell const& x = mColumns[position - 1][a - 1];
      Cell const& y = mColumns[position - 1][b - 1];
      int c = x == y ? 0 : !x ? -1 : !y ? 1 : *x < *y ? -1 : 1;
      if (!ascending) c = -c;
      if (c != 0) return c;
    }
    return 0;
  }

  RealTable mTable;
  smart_ptr<Field_Imp> mA = mTable.Add(u"a", kTypeLong, kFieldFlagIndexed | kFieldFlagNullable);
  smart_ptr<Field_Imp> mB = mTable.Add(u"b", kTypeLong, kFieldFlagIndexed);
  std::vector<Cell> mColumns[2];
};

struct SortCase {
  char const* mName;
  uint32_t mRecords;
  int32_t mSpread;
  std::vector<std::pair<uint16_t, bool>> mItems;
  Sorter_OnTable::Path mPath;
  // 0: every record but each seventh; n: each n-th record only.
  uint32_t mKeepEvery = 0;
};

class RealIndexSorterTest : public RealIndexSortTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(RealIndexSorterTest, MatchesTheModelSort) {
  SortCase const& row = GetParam();
  Fill(row.mRecords, row.mSpread);
  ASSERT_NE(PagedIndexOf(*mA), nullptr) << "the field has no paged index";
  smart_ptr<BitSet> bits(new BitSet(row.mRecords));
  std::vector<uint32_t> selected;
  for (uint32_t r = 1; r <= row.mRecords; ++r)
    if (row.mKeepEvery == 0 ? r % 7 != 0 : r % row.mKeepEvery == 0) {
      bits->Append(r);
      selected.push_back(r);
    }
  smart_ptr<I_TableEx> table(&mTable.table());
  smart_ptr<Sorter_OnTable> sorter(new Sorter_OnTable(table, MakeNewRowSet(smart_ptr<I_Set>(bits)),
                                                      Order(row.mItems), false, false, false,
                                                      mTable->get_SortSources()));
  sorter->Sort();
  EXPECT_EQ(sorter->get_Path(), row.mPath);
  smart_ptr<ArraySet> result = sorter->get_Result();
  ASSERT_TRUE(result);
  std::vector<uint32_t> const got(result->begin(), result->end());
  ASSERT_EQ(got.size(), selected.size());
  std::vector<uint32_t> model = selected;
  std::stable_sort(model.begin(), model.end(),
                   [&](uint32_t a, uint32_t b) { return Compare(a, b, row.mItems) < 0; });
  smart_ptr<BitSet> groups = sorter->get_GroupStarts();
  ASSERT_TRUE(groups);
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(Compare(got[i], model[i], row.mItems), 0) << "position " << i + 1;
    bool const starts = i == 0 || Compare(got[i - 1], got[i], row.mItems) != 0;
    ASSERT_EQ(groups->Include(static_cast<uint32_t>(i + 1)), starts) << "group start at " << i + 1;
    // One item gives ties in record order in either direction, whichever way it sorted.
    if (row.mItems.size() == 1 && !starts) {
      ASSERT_LT(got[i - 1], got[i]) << "tie at " << i + 1;
    }
  }
}

SortCase const kSortCases[] = {
    {"NullableAscendingByIndexWalk", 3000, 400, {{1, true}}, Sorter_OnTable::Path::Index},
    {"NullableDescendingByIndexWalk", 3000, 400, {{1, false}}, Sorter_OnTable::Path::Index},
    {"ManyTiesByIndexWalk", 2000, 3, {{2, true}}, Sorter_OnTable::Path::Index},
    {"TwoLevelsThroughRankMaps", 3000, 20, {{1, true}, {2, false}}, Sorter_OnTable::Path::Levels},
    {"TwoLevelsSecondNullable", 2500, 5, {{2, false}, {1, true}}, Sorter_OnTable::Path::Levels},
    // One key over a run of big pages, read at once through the selection.
    {"OneKeyOverARunOfPages", 3000, 0, {{2, true}}, Sorter_OnTable::Path::Index},
    {"OneKeyOverARunOfPagesDescending", 3000, 0, {{2, false}}, Sorter_OnTable::Path::Index},
    // A few records of many read their values instead of walking the index.
    {"FewNullableAscendingByValues", 4000, 5, {{1, true}}, Sorter_OnTable::Path::Values, 40},
    {"FewNullableDescendingByValues", 4000, 5, {{1, false}}, Sorter_OnTable::Path::Values, 40},
    {"FewOfOneKeyDescendingByValues", 4000, 0, {{2, false}}, Sorter_OnTable::Path::Values, 50},
};

INSTANTIATE_TEST_SUITE_P(Orders, RealIndexSorterTest, ::testing::ValuesIn(kSortCases),
                         [](::testing::TestParamInfo<SortCase> const& row) { return row.param.mName; });

// Two fields without NULLs and a compound index over them: a sort by both,
// the same way, goes through the index's one rank map; the opposite way it
// goes field by field. Both give the model's order and groups.
class CompoundSources final : public UnknownImpl<I_SortSources> {
 public:
  CompoundSources(smart_ptr<I_TableEx> table, smart_ptr<I_SortSource> compound, std::vector<I_Field*> fields)
      : mFields(new TableSortSources(std::move(table))), mCompound(std::move(compound)), mKeyFields(fields) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }
  smart_ptr<I_SortSource> FieldSource(I_Field* field) override { return mFields->FieldSource(field); }
  I_Field* StorageField(I_Field* field) override { return mFields->StorageField(field); }
  uint32_t JoinColumn(I_Field* field) override { return mFields->JoinColumn(field); }
  uint32_t get_CompoundIndexCount() override { return 1; }
  std::vector<I_Field*> CompoundIndexFields(uint32_t) override { return mKeyFields; }
  smart_ptr<I_SortSource> CompoundIndexSource(uint32_t) override { return mCompound; }

 private:
  smart_ptr<TableSortSources> mFields;
  smart_ptr<I_SortSource> mCompound;
  std::vector<I_Field*> mKeyFields;
};

TEST(CompoundIndexSortTest, ARunOfItemsSortsThroughTheCompoundIndex) {
  RealTable table;
  smart_ptr<Field_Imp> x = table.Add(u"x", kTypeLong, 0);
  smart_ptr<Field_Imp> y = table.Add(u"y", kTypeLong, 0);
  std::mt19937 random(77);
  std::uniform_int_distribution<int32_t> draw(-9, 9);
  std::vector<std::pair<int32_t, int32_t>> rows;
  for (uint32_t r = 0; r < 1500; ++r) {
    rows.emplace_back(draw(random), draw(random));
    table.AddRecord([&] {
      x->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(rows.back().first);
      y->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(rows.back().second);
    });
  }
  test::SwappedVolume volume(false);
  std::vector<I_Field*> const fields{x.get(), y.get()};
  smart_ptr<Index_Imp> index = CreateCompoundIndex(fields, volume.File(), String("xy"), false, 1);
  ASSERT_TRUE(index);
  // Fixed-size keys take the plain kinds, which keep the fields all the same.
  EXPECT_EQ(dynamic_cast<Index_Compound*>(index.get()), nullptr);
  EXPECT_EQ(index->get_FieldCount(), 2u);
  EXPECT_EQ(index->get_Field(1), x.get());
  EXPECT_EQ(index->get_Field(2), y.get());
  EXPECT_EQ(index->get_Field(3), nullptr);
  EXPECT_TRUE(index->HasField(y.get()));
  smart_ptr<I_TableEx> tableEx(&table.table());
  smart_ptr<CompoundIndexSortSource> compound(new CompoundIndexSortSource(tableEx, index, fields));
  compound->Reindex();
  ASSERT_EQ(index->get_RecordCount(), rows.size());

  for (bool const sameWay : {true, false}) {
    SCOPED_TRACE(sameWay ? "same way" : "opposite ways");
    smart_ptr<SortOrder> order = makeNewSortOrder();
    for (auto [position, ascending] : {std::pair<uint16_t, bool>{1, true}, {2, sameWay}}) {
      SortItem item;
      item.mFieldIndex = position;
      item.mAscending = ascending;
      order->AddSortItem(item);
    }
    smart_ptr<BitSet> all(new BitSet(static_cast<uint32_t>(rows.size())));
    all->SetItemsInRange(1, static_cast<uint32_t>(rows.size()));
    smart_ptr<Sorter_OnTable> sorter(
        new Sorter_OnTable(tableEx, MakeNewRowSet(smart_ptr<I_Set>(all)), order, false, true, false,
                           smart_ptr<I_SortSources>(new CompoundSources(tableEx, compound, fields))));
    sorter->Sort();
    EXPECT_EQ(sorter->get_ItemCount(), sameWay ? 1u : 2u);
    smart_ptr<ArraySet> result = sorter->get_Result();
    ASSERT_TRUE(result);
    std::vector<uint32_t> const got(result->begin(), result->end());
    ASSERT_EQ(got.size(), rows.size());
    smart_ptr<BitSet> groups = sorter->get_GroupStarts();
    auto compare = [&](uint32_t a, uint32_t b) {
      auto const& ra = rows[a - 1];
      auto const& rb = rows[b - 1];
      if (ra.first != rb.first) return ra.first < rb.first ? -1 : 1;
      if (ra.second != rb.second) return (ra.second < rb.second) == sameWay ? -1 : 1;
      return 0;
    };
    for (size_t i = 1; i < got.size(); ++i) {
      int const step = compare(got[i - 1], got[i]);
      ASSERT_LE(step, 0) << "position " << i + 1;
      ASSERT_EQ(groups->Include(static_cast<uint32_t>(i + 1)), step != 0) << "group start at " << i + 1;
    }
  }
}

// A rebuild that fails part way leaves an index that misses records: it is
// not walked until a rebuild completes.
TEST(CompoundIndexSortTest, AFailedRebuildLeavesTheIndexUnused) {
  RealTable table;
  smart_ptr<Field_Imp> x = table.Add(u"x", kTypeLong, 0);
  smart_ptr<Field_Imp> y = table.Add(u"y", kTypeLong, 0);
  for (int32_t v : {3, 1, 2})
    table.AddRecord([&] {
      x->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v);
      y->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(-v);
    });
  test::SwappedVolume volume(false);
  std::vector<I_Field*> const fields{x.get(), y.get()};
  smart_ptr<Index_Imp> index = CreateCompoundIndex(fields, volume.File(), String("xy"), false, 1);
  ASSERT_TRUE(index);
  smart_ptr<I_TableEx> tableEx(&table.table());
  smart_ptr<CompoundIndexSortSource> good(new CompoundIndexSortSource(tableEx, index, fields));
  good->Reindex();
  ASSERT_EQ(index->get_RecordCount(), 3u);
  // A source that reads a key of more parts than the index has fails on its
  // first record.
  smart_ptr<CompoundIndexSortSource> bad(
      new CompoundIndexSortSource(tableEx, index, std::vector<I_Field*>{x.get(), y.get(), x.get()}));
  EXPECT_THROW(bad->Reindex(), xIndexError);
  EXPECT_FALSE(index->get_IsValid());
  try {
    bad->MakeKeyWalk();
    FAIL() << "a half-built index was walked";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_BUILD);
  }
  good->Reindex();
  EXPECT_TRUE(index->get_IsValid());
  EXPECT_EQ(index->get_RecordCount(), 3u);
}

TEST_F(RealIndexSortTest, RankMapIsRemadeAfterAnyChangeOfTheIndex) {
  Fill(200, 50);
  smart_ptr<I_SortSource> source(new FieldSortSource(mA));
  smart_ptr<I_SM> map = GetFieldSortMap(source);
  ASSERT_TRUE(map);
  ASSERT_TRUE(map->get_NeedsFill()) << "a nullable field sorts through ranks";
  EXPECT_EQ(PagedIndexOf(*mA)->get_SortMap(), map) << "the index keeps the map as its companion";
  EXPECT_EQ(GetFieldSortMap(source), map) << "an unchanged index reuses its map";

  // Record 1 moves above every other value; the record count stays the same,
  // so only the index's stamp can tell that the ranks went stale.
  Update(1, Cell(1000));
  smart_ptr<I_SM> fresh = GetFieldSortMap(source);
  ASSERT_TRUE(fresh);
  uint32_t highest = 0;
  for (uint32_t r = 1; r <= 200; ++r) highest = std::max(highest, fresh->get_Key(r));
  EXPECT_EQ(fresh->get_Key(1), highest);
  for (uint32_t r = 2; r <= 200; ++r) EXPECT_LT(fresh->get_Key(r), highest) << "record " << r;

  // A NULL has rank 0, whatever its record held before.
  Update(1, Cell());
  EXPECT_EQ(GetFieldSortMap(source)->get_Key(1), 0u);
}

TEST_F(RealIndexSortTest, AHalfBuiltIndexIsNotWalked) {
  Fill(50, 10);
  Index_Imp* index = PagedIndexOf(*mA);
  ASSERT_NE(index, nullptr);
  index->put_IsValid(false);
  FieldSortSource source(mA);
  try {
    source.MakeKeyWalk();
    ADD_FAILURE() << "the walk of a half-built index was made";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INDEX_BUILD));
  }
}

struct KeyFormCase {
  char const* mName;
  uint16_t mFlags;
  bool mOrdersRecords;
};

class FieldSortSourceKeyFormTest : public ::testing::TestWithParam<KeyFormCase> {};

// A by-words index keeps words, not the field's values: walking it would
// order records by their first word, so the source must not offer it.
TEST_P(FieldSortSourceKeyFormTest, OffersOnlyAnIndexWhoseKeysAreTheValues) {
  RealTable table;
  smart_ptr<Field_Imp> field =
      table.Add(u"s", kTypeString, static_cast<uint16_t>(kFieldFlagIndexed | GetParam().mFlags),
                RealTable::MaxLength(40));
  ASSERT_NE(field->get_Storage()->get_Index(true), nullptr) << "the field has an index";
  FieldSortSource source(field);
  EXPECT_EQ(source.get_Indexed(), GetParam().mOrdersRecords);
  EXPECT_EQ(source.EnsureIndex(), GetParam().mOrdersRecords);
}

KeyFormCase const kKeyFormCases[] = {
    {"WholeValues", 0, true},
    {"ByWords", kFieldFlagIndexByWords, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, FieldSortSourceKeyFormTest, ::testing::ValuesIn(kKeyFormCases),
                         [](::testing::TestParamInfo<KeyFormCase> const& row) { return row.param.mName; });

}  // namespace
}  // namespace field_sort_source_test
}  // namespace tqr
