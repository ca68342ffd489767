// Sorting the records of a real table: its own sort sources with its real
// fields and compound indexes, by one or several fields, with NULLs, both
// ways, with and without a compound index over a run of the sort fields.
// Every result is checked against a model order, group starts included.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/sorting/table_sorter.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace table_sort_test {
namespace {

using Cell = std::optional<int32_t>;

// Fields: a (indexed, nullable), b (nullable, no index), c (indexed), d (no
// index, no NULLs). Values are drawn from a small spread so that ties run
// across several levels; every seventh record is deleted again.
struct SortTable {
  enum { kA, kB, kC, kD, kFields };

  smart_ptr<Schema_InMemory> schema{new Schema_InMemory()};
  smart_ptr<Table> table{new Table(nullptr, String(u"s"), 11, kTableStorage_Separate)};
  std::vector<smart_ptr<I_Field>> fields;
  // Per record id (from 1), empty for a deleted record.
  std::vector<std::vector<Cell>> rows;

  explicit SortTable(uint32_t records) {
    schema->CreateSystemTables();
    table->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    table->get_TableStorage()->Create();
    struct Made {
      char16_t const* name;
      uint16_t flags;
    };
    for (Made const& made : {Made{u"a", kFieldFlagIndexed | kFieldFlagNullable},
                             Made{u"b", kFieldFlagNullable}, Made{u"c", kFieldFlagIndexed}, Made{u"d", 0}})
      fields.push_back(table->CreateField(String(made.name), kTypeLong, made.flags, nullptr));
    std::mt19937 random(records);
    std::uniform_int_distribution<int32_t> draw(-4, 4);
    for (uint32_t r = 1; r <= records; ++r) {
      std::vector<Cell> row(kFields);
      for (size_t f = 0; f < kFields; ++f) {
        bool const nullable = f == kA || f == kB;
        row[f] = nullable && (r + f) % 5 == 0 ? Cell() : Cell(draw(random));
        smart_ptr<I_Value> value = dynamic_cast<Field_Imp&>(*fields[f]).get_Value(kValueAccess_ForAdd);
        if (row[f])
          value->put_Long(*row[f]);
        else
          value->put_IsNull(true);
      }
      EXPECT_EQ(table->AddRecord(), r);
      rows.push_back(row);
    }
    for (uint32_t r = 7; r <= records; r += 7) {
      table->DeleteRecord(r);
      rows[r - 1].clear();
    }
  }
  ~SortTable() { table->DropCompoundIndexes(); }

  smart_ptr<I_Set> Selection(bool all) const {
    smart_ptr<BitSet> bits(new BitSet(static_cast<uint32_t>(rows.size())));
    for (uint32_t r = 1; r <= rows.size(); ++r)
      if (!rows[r - 1].empty() && (all || r % 3 != 1)) bits->Append(r);
    return smart_ptr<I_Set>(bits);
  }
};

using Items = std::vector<std::pair<size_t, bool>>;  // field, ascending

// NULL is a group of its own below every value; a descending item reverses
// the whole order, NULL included.
int CompareRows(std::vector<Cell> const& x, std::vector<Cell> const& y, Items const& items) {
  for (auto [field, ascending] : items) {
    Cell const& a = x[field];
    Cell const& b = y[field];
    if (a == b) continue;
    bool const less = !a || (b && *a < *b);
    return less == ascending ? -1 : 1;
  }
  return 0;
}

std::string Describe(Items const& items) {
  std::string text;
  for (auto [field, ascending] : items)
    text += std::string(1, static_cast<char>('a' + field)) + (ascending ? "+" : "-") + " ";
  return text;
}

struct OrderCase {
  char const* mName;
  Items mItems;
  // The compound index made first (none when empty).
  std::vector<size_t> mCompound;
  // The item count left after the compound merge.
  uint32_t mItemsLeft;
};

class RealTableSortTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RealTableSortTest, MatchesTheModelOrder) {
  OrderCase const& row = GetParam();
  SortTable t(1200);
  if (!row.mCompound.empty()) {
    std::vector<I_Field*> keyFields;
    for (size_t f : row.mCompound) keyFields.push_back(t.fields[f].get());
    ASSERT_TRUE(t.table->CreateCompoundIndex(String(u"compound"), keyFields, false));
  }
  for (bool const all : {true, false}) {
    SCOPED_TRACE(Describe(row.mItems) + (all ? "all records" : "a selection"));
    smart_ptr<SortOrder> order = makeNewSortOrder();
    for (auto [field, ascending] : row.mItems) {
      SortItem item;
      item.mpField = t.fields[field].get();
      item.mAscending = ascending;
      order->AddSortItem(item);
    }
    smart_ptr<I_Set> selection = t.Selection(all);
    // The sorter the table's own sort makes, kept to see its groups and merge.
    smart_ptr<Sorter_OnTable> sorter(new Sorter_OnTable(smart_ptr<I_TableEx>(t.table.get()),
                                                        MakeNewRowSet(selection), order, false, true, false,
                                                        t.table->get_SortSources()));
    sorter->Sort();
    EXPECT_EQ(sorter->get_ItemCount(), row.mItemsLeft);
    smart_ptr<ArraySet> result = sorter->get_Result();
    smart_ptr<BitSet> groups = sorter->get_GroupStarts();
    ASSERT_TRUE(result);
    ASSERT_TRUE(groups);
    std::vector<uint32_t> const got(result->begin(), result->end());
    ASSERT_EQ(got.size(), selection->get_Count());
    std::vector<bool> seen(t.rows.size() + 1, false);
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_TRUE(got[i] >= 1 && got[i] <= t.rows.size() && selection->Include(got[i]))
          << "record " << got[i] << " at position " << i + 1 << " was not selected";
      ASSERT_FALSE(seen[got[i]]) << "record " << got[i] << " twice";
      seen[got[i]] = true;
      if (i == 0) {
        EXPECT_TRUE(groups->Include(1)) << "the first position starts a group";
        continue;
      }
      int const step = CompareRows(t.rows[got[i - 1] - 1], t.rows[got[i] - 1], row.mItems);
      ASSERT_LE(step, 0) << "records " << got[i - 1] << " and " << got[i] << " at position " << i + 1;
      ASSERT_EQ(groups->Include(static_cast<uint32_t>(i + 1)), step != 0) << "group start at " << i + 1;
    }
    // The table's own sort gives the same order.
    smart_ptr<ArraySet> viaTable = t.table->Sort(selection, order, false);
    ASSERT_TRUE(viaTable);
    EXPECT_EQ(std::vector<uint32_t>(viaTable->begin(), viaTable->end()), got);
  }
}

OrderCase const kOrderCases[] = {
    {"IndexedNullableAscending", {{SortTable::kA, true}}, {}, 1},
    {"IndexedNullableDescending", {{SortTable::kA, false}}, {}, 1},
    {"UnindexedNullableDescending", {{SortTable::kB, false}}, {}, 1},
    {"UnindexedAscending", {{SortTable::kD, true}}, {}, 1},
    {"TwoIndexedLevels", {{SortTable::kA, true}, {SortTable::kC, false}}, {}, 2},
    {"IndexedThenUnindexedNullable", {{SortTable::kC, true}, {SortTable::kB, false}}, {}, 2},
    {"UnindexedFirstThenIndexed", {{SortTable::kB, true}, {SortTable::kA, true}}, {}, 2},
    {"FourLevelsMixed",
     {{SortTable::kD, false}, {SortTable::kA, true}, {SortTable::kB, false}, {SortTable::kC, true}},
     {},
     4},
    {"CompoundIndexMergesTwoItems",
     {{SortTable::kC, true}, {SortTable::kD, true}},
     {SortTable::kC, SortTable::kD},
     1},
    {"CompoundIndexMergesDescendingRun",
     {{SortTable::kC, false}, {SortTable::kD, false}, {SortTable::kA, true}},
     {SortTable::kC, SortTable::kD},
     2},
    {"CompoundIndexAfterAFirstItem",
     {{SortTable::kB, true}, {SortTable::kC, true}, {SortTable::kD, true}},
     {SortTable::kC, SortTable::kD},
     2},
    {"CompoundIndexNotMergedAcrossDirections",
     {{SortTable::kC, true}, {SortTable::kD, false}},
     {SortTable::kC, SortTable::kD},
     2},
    // A key with a NULL part is not stored, so such an index stands for nothing.
    {"CompoundIndexOverANullableFieldNotMerged",
     {{SortTable::kA, true}, {SortTable::kC, true}},
     {SortTable::kA, SortTable::kC},
     2},
};

INSTANTIATE_TEST_SUITE_P(Orders, RealTableSortTest, ::testing::ValuesIn(kOrderCases),
                         [](::testing::TestParamInfo<OrderCase> const& row) { return row.param.mName; });

// A sort after records changed reads the changed values, not a map made
// before the change.
TEST(RealTableSortAgainTest, ASortAfterUpdatesFollowsTheNewValues) {
  SortTable t(300);
  std::vector<I_Field*> keyFields{t.fields[SortTable::kC].get(), t.fields[SortTable::kD].get()};
  ASSERT_TRUE(t.table->CreateCompoundIndex(String(u"cd"), keyFields, false));
  Items const items{{SortTable::kA, true}, {SortTable::kC, true}, {SortTable::kD, true}};
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (auto [field, ascending] : items) {
    SortItem item;
    item.mpField = t.fields[field].get();
    item.mAscending = ascending;
    order->AddSortItem(item);
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    smart_ptr<I_Set> all = t.Selection(true);
    smart_ptr<ArraySet> sorted = t.table->Sort(all, order, false);
    ASSERT_TRUE(sorted);
    std::vector<uint32_t> const got(sorted->begin(), sorted->end());
    ASSERT_EQ(got.size(), all->get_Count());
    for (size_t i = 1; i < got.size(); ++i)
      ASSERT_LE(CompareRows(t.rows[got[i - 1] - 1], t.rows[got[i] - 1], items), 0) << "position " << i + 1;
    // Turn the order of the first records around, in every sorted field.
    for (uint32_t r = 1; r <= 40; ++r) {
      if (t.rows[r - 1].empty()) continue;
      ASSERT_TRUE(t.table->put_RecID(r));
      for (size_t f : {SortTable::kA, SortTable::kC, SortTable::kD}) {
        int32_t const v = 100 - static_cast<int32_t>(r) - round;
        dynamic_cast<Field_Imp&>(*t.fields[f]).get_Value(kValueAccess_ForUpdate)->put_Long(v);
        t.rows[r - 1][f] = v;
      }
      t.table->UpdateRecord(r);
    }
  }
}

// A join sort switches off only the indexes of the join result's own
// columns: a stored table's field named in the order keeps its index.
TEST(RealTableJoinSortTest, AStoredFieldKeepsItsIndex) {
  SortTable t(60);
  smart_ptr<Table_Join> join(new Table_Join(nullptr, String(u"j"), -7));
  smart_ptr<TableStorage_Join_Array> rows = join->MakeJoinStorage({t.table, t.table});
  for (uint32_t r = 1; r <= t.rows.size(); ++r)
    if (!t.rows[r - 1].empty()) rows->AppendPair(r, r);
  for (size_t field : {SortTable::kA, SortTable::kC}) {
    SCOPED_TRACE(std::string(1, static_cast<char>('a' + field)));
    ASSERT_TRUE(t.fields[field]->get_Indexed());
    smart_ptr<SortOrder> order = makeNewSortOrder();
    SortItem item;
    item.mpField = t.fields[field].get();
    order->AddSortItem(item);
    smart_ptr<I_TableSorter> sorter = MakeNewJoinSorter(
        smart_ptr<I_TableEx>(join.get()),
        [rows](uint32_t row, uint32_t table) {
          return row < rows->get_RecordCount() && table < rows->get_TableCount()
                     ? rows->get_RowItem(row, table)
                     : 0;
        },
        order, false, join->get_SortSources());
    sorter->Sort();
    EXPECT_TRUE(t.fields[field]->get_Indexed()) << "the stored field lost its index";
  }
}

// The sorter's retry rebuilds a compound index through the table: the
// index holds every record again, and a sort through it is right.
TEST(RealTableCompoundRebuildTest, ARebuiltCompoundIndexSortsEveryRecord) {
  SortTable t(400);
  std::vector<I_Field*> keyFields{t.fields[SortTable::kC].get(), t.fields[SortTable::kD].get()};
  smart_ptr<I_Index> index = t.table->CreateCompoundIndex(String(u"cd"), keyFields, false);
  ASSERT_TRUE(index);
  smart_ptr<I_SortSources> sources = t.table->get_SortSources();
  ASSERT_EQ(sources->get_CompoundIndexCount(), 1u);
  smart_ptr<I_SortSource> compound = sources->CompoundIndexSource(1);
  ASSERT_TRUE(compound);
  uint64_t const before = compound->get_IndexChangeStamp();
  compound->Reindex();
  EXPECT_NE(compound->get_IndexChangeStamp(), before) << "nothing was rebuilt";
  EXPECT_EQ(dynamic_cast<Index_Imp&>(*index).get_RecordCount(), t.table->get_RecordCount());
  Items const items{{SortTable::kC, true}, {SortTable::kD, true}};
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (auto [field, ascending] : items) {
    SortItem item;
    item.mpField = t.fields[field].get();
    item.mAscending = ascending;
    order->AddSortItem(item);
  }
  smart_ptr<I_Set> all = t.Selection(true);
  smart_ptr<ArraySet> sorted = t.table->Sort(all, order, false);
  ASSERT_TRUE(sorted);
  std::vector<uint32_t> const got(sorted->begin(), sorted->end());
  ASSERT_EQ(got.size(), all->get_Count());
  for (size_t i = 1; i < got.size(); ++i)
    ASSERT_LE(CompareRows(t.rows[got[i - 1] - 1], t.rows[got[i] - 1], items), 0) << "position " << i + 1;
}

}  // namespace
}  // namespace table_sort_test
}  // namespace tqr
