// The indirect table over a bit set of base record ids: its rows are the
// members in ascending order, walked with a position of the table's own,
// changed and shaped like the rows of a list; only an order cannot be kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/made_field.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::MadeField;
using Rows = std::vector<uint32_t>;

// A stored table of one Long column "a", record i holding 10 * i (i = 1..9).
struct Base {
  smart_ptr<Table> table{new Table(nullptr, String(u"base"), 7, kTableStorage_Separate)};
  smart_ptr<Field_Imp> a;

  Base() {
    table->get_TableStorage()->Create();
    a = MadeField(*table, u"a", kTypeLong, 0);
    for (int32_t i = 1; i <= 9; ++i) Add(10 * i);
  }
  uint32_t Add(int32_t value) {
    a->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
    return table->AddRecord();
  }
};

smart_ptr<Table_Indirect> MakeView(smart_ptr<Table> const& base, uint32_t kind, Rows const& rows) {
  smart_ptr<Table_Indirect> view(new Table_Indirect(base, String(u"v"), -1, kind));
  view->AddAllBaseFields();
  smart_ptr<ArraySet> items(new ArraySet(0));
  for (uint32_t id : rows) items->Append(id);
  smart_ptr<I_Storage> storage = view->get_Storage();
  if (kind == kTableStorage_BitSet)
    dynamic_cast<TableStorage_BitSet&>(*storage).put_SelectionBits(
        smart_ptr<BitSet>(new BitSet(base->get_PhysicalRecordCount(), *items)));
  else
    dynamic_cast<TableStorage_ArraySet&>(*storage).put_SelectionArray(items);
  return view;
}

int32_t Value(Table& view) {
  return view.get_Field(1)->get_Value()->get_Long();
}

class BitSetViewTest : public ::testing::Test {
 protected:
  Base base;
  smart_ptr<Table_Indirect> view = MakeView(base.table, kTableStorage_BitSet, {7, 3, 9});
};

TEST_F(BitSetViewTest, RowsAreTheMembersInAscendingOrder) {
  EXPECT_EQ(view->get_StorageKind(), kTableStorage_BitSet);
  EXPECT_TRUE(dynamic_cast<TableStorage_BitSet*>(view->get_Storage().get()));
  EXPECT_EQ(view->get_RecordCount(), 3u);
  EXPECT_EQ(view->get_Rows(), (Rows{3, 7, 9}));
  ASSERT_TRUE(view->FirstRecord());
  EXPECT_EQ(view->get_RecID(), 3u);
  EXPECT_EQ(Value(*view), 30);
  ASSERT_TRUE(view->NextRecord());
  EXPECT_EQ(view->get_RecID(), 7u);
  EXPECT_EQ(view->get_CurrentRow(), 2u);
  ASSERT_TRUE(view->put_RecID(3));
  EXPECT_EQ(Value(*view), 90);
  EXPECT_FALSE(view->NextRecord()) << "past the last row";
  EXPECT_EQ(view->get_RecID(), 9u);
  EXPECT_FALSE(view->put_RecID(4));
  ASSERT_TRUE(view->LastRecord());
  ASSERT_TRUE(view->PrevRecord());
  ASSERT_TRUE(view->PrevRecord());
  EXPECT_EQ(view->get_RecID(), 3u);
  EXPECT_FALSE(view->PrevRecord()) << "before the first row";
  EXPECT_FALSE(view->put_RecID(0));
  EXPECT_EQ(view->get_RecID(), 0u);
}

TEST_F(BitSetViewTest, AddedRecordJoinsInItsPlaceAndBecomesCurrent) {
  ASSERT_TRUE(view->FirstRecord());
  view->get_Field(1)->get_Value()->put_Long(100);
  uint32_t const recID = view->AddRecord();
  EXPECT_EQ(recID, 10u);
  EXPECT_EQ(view->get_Rows(), (Rows{3, 7, 9, 10}));
  EXPECT_EQ(view->get_RecID(), 10u);
  EXPECT_EQ(view->get_CurrentRow(), 4u);
  ASSERT_TRUE(view->PrevRecord());
  EXPECT_EQ(view->get_RecID(), 9u);
}

TEST_F(BitSetViewTest, DeletingRowsMakesTheNextCurrent) {
  ASSERT_TRUE(view->put_RecID(2));
  view->DeleteRecord(0);
  EXPECT_FALSE(base.table->get_RecordExists(7));
  EXPECT_EQ(view->get_Rows(), (Rows{3, 9}));
  EXPECT_EQ(view->get_RecID(), 9u);
  view->DeleteRecord(0);
  EXPECT_EQ(view->get_Rows(), (Rows{3}));
  EXPECT_EQ(view->get_RecID(), 0u) << "the last row went: no row is current";
  // Another row than the current one: the current row stays.
  view = MakeView(base.table, kTableStorage_BitSet, {1, 2, 5, 6});
  ASSERT_TRUE(view->put_RecID(3));
  view->DeleteRecord(1);
  EXPECT_EQ(view->get_Rows(), (Rows{2, 5, 6}));
  EXPECT_EQ(view->get_RecID(), 5u);
  EXPECT_EQ(view->get_CurrentRow(), 2u);
}

TEST_F(BitSetViewTest, LimitFilterAndDistinctShapeTheMembers) {
  view = MakeView(base.table, kTableStorage_BitSet, {1, 2, 3, 4, 5});
  view->ApplyLimit(2, 1);
  EXPECT_EQ(view->get_Rows(), (Rows{2, 3}));
  EXPECT_EQ(view->get_RecID(), 2u) << "the first row kept is current";
  view->ApplyLimit(0, 0);
  EXPECT_EQ(view->get_RecordCount(), 0u);
  EXPECT_FALSE(view->FirstRecord());

  view->put_Filter(nullptr, nullptr);
  EXPECT_EQ(view->get_Rows(), (Rows{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Two base records of one value: DISTINCT keeps one of them, and a stored
  // order is not claimed, since the rows fall back into record-id order.
  uint32_t const twin = base.Add(30);
  view = MakeView(base.table, kTableStorage_BitSet, {twin, 2, 3});
  smart_ptr<SortOrder> order = makeNewSortOrder();
  SortItem item;
  item.mpField = view->get_FieldPtr(1);
  item.mFieldIndex = 1;
  item.mAscending = false;
  order->AddSortItem(item);
  view->put_SortOrder(order);
  view->put_Distinct(true);
  view->RemoveDuplicates();
  ASSERT_EQ(view->get_RecordCount(), 2u);
  EXPECT_EQ(view->get_Rows()[0], 2u);
  EXPECT_FALSE(view->get_DuplicatesRemoved());
}

TEST_F(BitSetViewTest, SortIsRefusedAndTheRowsStay) {
  ASSERT_TRUE(view->put_RecID(2));
  EXPECT_THROW(view->Sort(nullptr, nullptr, false), xFeatureError);
  EXPECT_EQ(view->get_Rows(), (Rows{3, 7, 9}));
  EXPECT_EQ(view->get_RecID(), 7u);
}

TEST(IndirectStorageKindTest, KindsWithoutRowsOfRecordIdsAreRefused) {
  Base base;
  for (uint32_t kind : {kTableStorage_Separate, kTableStorage_Solid}) {
    SCOPED_TRACE(kind);
    EXPECT_THROW(Table_Indirect(base.table, String(u"v"), -1, kind), xFeatureError);
  }
  EXPECT_EQ(base.table->get_DependentCount(), 0u);
}

// The same walk over a bit set and over a list of the same ascending ids
// answers the same at every step.
TEST(BitSetViewModelTest, NavigationAndRemovalMatchAListOfTheSameIds) {
  Base base;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    Rows ids;
    for (uint32_t id = 1; id <= 9; ++id)
      if (random() % 3 != 0) ids.push_back(id);
    smart_ptr<Table_Indirect> bits = MakeView(base.table, kTableStorage_BitSet, ids);
    smart_ptr<Table_Indirect> list = MakeView(base.table, kTableStorage_ArraySet, ids);
    for (int step = 0; step < 60; ++step) {
      uint32_t const op = random() % 7;
      uint32_t const row = random() % 11;
      SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " row " << row);
      bool answers[2] = {};
      Table_Indirect* views[2] = {bits.get(), list.get()};
      for (int v = 0; v < 2; ++v) {
        Table_Indirect& t = *views[v];
        switch (op) {
          case 0:
            answers[v] = t.FirstRecord();
            break;
          case 1:
            answers[v] = t.LastRecord();
            break;
          case 2:
            answers[v] = t.NextRecord();
            break;
          case 3:
            answers[v] = t.PrevRecord();
            break;
          case 4:
            answers[v] = t.put_RecID(row);
            break;
          case 5:
            t.RemoveCurrentRow(0);
            break;
          default:
            t.ApplyLimit(row, row % 3);
            break;
        }
      }
      EXPECT_EQ(answers[0], answers[1]);
      EXPECT_EQ(bits->get_Rows(), list->get_Rows());
      EXPECT_EQ(bits->get_RecID(), list->get_RecID());
      EXPECT_EQ(bits->get_CurrentRow(), list->get_CurrentRow());
    }
  }
}

}  // namespace
}  // namespace tqr
