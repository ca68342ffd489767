// A join result's column as a source of values, and the index built over it
// row by row: keys are join rows, a row without a record of the column's
// table is a NULL key, and a build that breaks off leaves an index that
// refuses searches.
#include "zkernel/catalog/tables/join_sort_source.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/kernel_environment.h"
#include "support/swapped_volume.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace join_sort_source_test {
namespace {

using Rows = std::vector<uint32_t>;

Rows Members(I_Set const* set) {
  Rows got;
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
  for (bool more = walk && walk->First(); more; more = walk->Next()) got.push_back(**walk);
  return got;
}

// A stored table of one Long column "x", made by the table.
struct Stored {
  smart_ptr<Table> table;
  smart_ptr<Field_Imp> x;

  Stored(char16_t const* name, int32_t id, std::vector<int32_t> const& values)
      : table(new Table(nullptr, String(name), id, kTableStorage_Separate)) {
    table->get_TableStorage()->Create();
    x = smart_ptr<Field_Imp>(dynamic_cast<Field_Imp*>(
        table->CreateField(String(u"x"), kTypeLong, kFieldFlagNullable, nullptr).get()));
    for (int32_t v : values) {
      table->SetBlank(kValueAccess_ForAdd);
      x->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v);
      table->AddRecord();
    }
  }
};

// Rows (left, right): (1, 2), (2, 0), (3, 1), (1, 1).
struct JoinFixture {
  Stored left{u"left", 31, {10, 20, 30}};
  Stored right{u"right", 32, {10, 20, 30}};
  smart_ptr<Table_Join> join{new Table_Join(nullptr, String(u"j"), -9)};
  smart_ptr<TableStorage_Join_Array> rows;
  test::SwappedVolume volume{false};

  JoinFixture() {
    rows = join->MakeJoinStorage({left.table, right.table});
    for (auto [l, r] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {2, 0}, {3, 1}, {1, 1}})
      rows->AppendPair(l, r);
  }
  smart_ptr<I_SortSource> Source(uint32_t joinColumn, JoinRowCalculator calculator = nullptr) {
    smart_ptr<Field_Imp> column(joinColumn == 2 ? right.x.get() : left.x.get());
    return smart_ptr<I_SortSource>(new JoinColumnSortSource(rows, column, joinColumn, std::move(calculator)));
  }
  smart_ptr<Index_Imp> NewIndex() {
    smart_ptr<I_Value> model = left.x->get_Value();
    smart_ptr<I_Index> index = CreateIndex(kIndexKind_NonUnique, nullptr, model.get(), volume.File(), nullptr,
                                           String(u"jx"), 0, nullptr);
    return smart_ptr<Index_Imp>(dynamic_cast<Index_Imp*>(index.get()));
  }
  Rows Find(Index_Imp& index, int32_t value) {
    smart_ptr<I_Value> key = left.x->get_Value()->Clone(false);
    key->put_Long(value);
    smart_ptr<BitSet> found = index.FindValue(*key, rows->get_RecordCount());
    return Members(found.get());
  }
};

TEST(JoinColumnSourceTest, ReadsTheRecordEachRowHoldsAndNullWhereItHoldsNone) {
  JoinFixture f;
  struct ColumnCase {
    uint32_t mJoinColumn;
    std::vector<int32_t> mValues;  // per row; 0 for NULL
  };
  for (ColumnCase const& row : {ColumnCase{1, {10, 20, 30, 10}}, ColumnCase{2, {20, 0, 10, 10}}}) {
    SCOPED_TRACE("joined table " + std::to_string(row.mJoinColumn));
    smart_ptr<I_SortSource> source = f.Source(row.mJoinColumn);
    ASSERT_EQ(source->get_PhysicalRecordCount(), 4u);
    smart_ptr<I_Value> work = source->get_ValueModel()->Clone(true);
    for (uint32_t r = 1; r <= 4; ++r) {
      source->ReadRecordValue(r, *work);
      int32_t const expected = row.mValues[r - 1];
      EXPECT_EQ(work->get_IsNull(), expected == 0) << "row " << r;
      if (expected != 0) {
        EXPECT_EQ(work->get_Long(), expected) << "row " << r;
      }
    }
    smart_ptr<BitSet> nulls = source->FindNulls();
    EXPECT_EQ(Members(nulls.get()), row.mJoinColumn == 2 ? Rows{2} : Rows{});
    EXPECT_THROW(source->ReadRecordValue(5, *work), xTableError) << "a row past the join";
  }
  EXPECT_THROW(f.Source(3), xTableError) << "a joined table the join does not hold";
}

TEST(JoinIndexBuildTest, KeysAreJoinRowsWithNullsCounted) {
  JoinFixture f;
  smart_ptr<Index_Imp> index = f.NewIndex();
  ASSERT_TRUE(index);
  BuildJoinIndex(f.Source(2), nullptr, *index);
  EXPECT_TRUE(index->get_IsValid());
  EXPECT_EQ(index->get_RecordCount(), 4u) << "the NULL row counts";
  EXPECT_EQ(f.Find(*index, 10), (Rows{3, 4}));
  EXPECT_EQ(f.Find(*index, 20), (Rows{1}));
  EXPECT_EQ(f.Find(*index, 30), (Rows{}));

  // Given rows: only those, none past the join.
  smart_ptr<BitSet> some(new BitSet(20));
  for (uint32_t r : {2u, 4u, 9u}) some->Append(r);
  BuildJoinIndex(f.Source(1), some.get(), *index);
  EXPECT_EQ(index->get_RecordCount(), 2u);
  EXPECT_EQ(f.Find(*index, 10), (Rows{4}));
  EXPECT_EQ(f.Find(*index, 20), (Rows{2}));
}

TEST(JoinIndexBuildTest, ACalculatedColumnNeedsItsCalculator) {
  JoinFixture f;
  smart_ptr<Index_Imp> index = f.NewIndex();
  ASSERT_TRUE(index);
  try {
    BuildJoinIndex(f.Source(0), nullptr, *index);
    FAIL() << "a calculated column was indexed without its values";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
  }
  EXPECT_FALSE(index->get_IsValid()) << "a half-built index was left in use";
  BuildJoinIndex(
      f.Source(0, [](uint32_t row, I_Value& value) { value.put_Long(static_cast<int32_t>(row) * 100); }),
      nullptr, *index);
  EXPECT_TRUE(index->get_IsValid());
  EXPECT_EQ(f.Find(*index, 300), (Rows{3}));
  EXPECT_EQ(index->get_RecordCount(), 4u);
}

}  // namespace
}  // namespace join_sort_source_test
}  // namespace tqr
