#include "zshared/foundation/sorting/sort_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_schema.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

class FakeField : public test::Counted<test::FieldStub> {
 public:
  uint32_t get_Type() const override { return 3; }
  smart_ptr<I_Value> get_Value() const override { return nullptr; }
};

// A table that owns its fields, as the kernel's tables do.
class FieldTable : public test::Counted<test::TableStub> {
 public:
  explicit FieldTable(int count) {
    for (int i = 0; i < count; ++i) mFields.emplace_back(new FakeField);
  }
  smart_ptr<I_Field> CreateField(const String&, uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) override {
    return nullptr;
  }
  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.size()); }
  smart_ptr<I_Field> get_Field(uint16_t position) const override {
    return position >= 1 && position <= mFields.size() ? mFields[position - 1] : nullptr;
  }
  I_Field* field(uint16_t position) const { return mFields[position - 1].get(); }

 private:
  std::vector<smart_ptr<I_Field>> mFields;
};

SortItem ItemAt(uint16_t index, bool ascending = true) {
  SortItem item;
  item.mFieldIndex = index;
  item.mAscending = ascending;
  return item;
}

std::vector<uint16_t> Indexes(const SortOrder& order) {
  std::vector<uint16_t> result;
  for (const SortItem& item : order) result.push_back(item.mFieldIndex);
  return result;
}

TEST(SortOrder, NewOrderIsEmptyWithOneReferenceAndAnswersOnlyId1) {
  smart_ptr<SortOrder> order = makeNewSortOrder();
  EXPECT_EQ(order->get_RefsCount(), 1u);
  EXPECT_EQ(order->GetSortItemCount(), 0u);
  EXPECT_EQ(order->begin(), order->end());
  EXPECT_EQ(order->QueryInterface(1), static_cast<void*>(order.get()));
  EXPECT_EQ(order->QueryInterface(2), nullptr);

  SortItem fresh;
  EXPECT_TRUE(fresh.mAscending);
  EXPECT_EQ(fresh.mpField, nullptr);
  EXPECT_EQ(fresh.mpIndex, nullptr);
  EXPECT_EQ(fresh.mExtra, 0u);
}

TEST(SortOrder, GrowsPastInnerStorageKeepingOrderAndWords) {
  smart_ptr<SortOrder> order = makeNewSortOrder();
  std::vector<uint16_t> expected;
  std::vector<uint32_t> capacities;
  for (uint16_t i = 1; i <= 40; ++i) {
    SortItem item = ItemAt(i, i % 2 == 0);
    item.mExtra = 1000u + i;
    order->AddSortItem(item);
    expected.push_back(i);
    capacities.push_back(order->get_Capacity());
  }
  EXPECT_EQ(capacities[9], 10u);   // ten fit inside
  EXPECT_EQ(capacities[10], 16u);  // the eleventh moves them out
  EXPECT_EQ(capacities[16], 32u);
  EXPECT_EQ(capacities[32], 64u);
  EXPECT_EQ(Indexes(*order), expected);
  for (uint32_t i = 1; i <= 40; ++i) {
    EXPECT_EQ(order->GetSortItem(i).mExtra, 1000u + i);
    EXPECT_EQ(order->GetSortItem(i).mAscending, i % 2 == 0);
  }
}

TEST(SortOrder, AddingItsOwnItemAcrossGrowthCopiesIt) {
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (uint16_t i = 1; i <= 10; ++i) order->AddSortItem(ItemAt(i));
  order->AddSortItem(order->GetSortItem(3));
  EXPECT_EQ(order->GetSortItemCount(), 11u);
  EXPECT_EQ(order->GetSortItem(11).mFieldIndex, 3u);
}

TEST(SortOrder, RemoveShiftsLaterItemsAndIgnoresOutOfRangePositions) {
  struct Case {
    uint32_t position;
    std::vector<uint16_t> left;
  };
  const Case cases[] = {
      {1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}, {0, {1, 2, 3}}, {4, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    smart_ptr<SortOrder> order = makeNewSortOrder();
    for (uint16_t i = 1; i <= 3; ++i) order->AddSortItem(ItemAt(i));
    order->RemoveSortItem(c.position);
    EXPECT_EQ(Indexes(*order), c.left) << "position " << c.position;
  }
}

TEST(SortOrder, RemoveWorksOnTheHeapBlock) {
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (uint16_t i = 1; i <= 12; ++i) order->AddSortItem(ItemAt(i));
  order->RemoveSortItem(1);
  order->RemoveSortItem(11);
  EXPECT_EQ(Indexes(*order), (std::vector<uint16_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(SortOrder, IncludeComparesIdentityNotPosition) {
  smart_ptr<FieldTable> table(new FieldTable(2));
  smart_ptr<FieldTable> twin(new FieldTable(2));
  smart_ptr<SortOrder> order = makeNewSortOrder();
  SortItem item = ItemAt(1);
  item.mpField = table->field(1);
  order->AddSortItem(item);
  order->AddSortItem(ItemAt(2));  // position only

  EXPECT_TRUE(order->Include(smart_ptr<I_Field>(table->field(1))));
  EXPECT_FALSE(order->Include(smart_ptr<I_Field>(twin->field(1))));
  EXPECT_FALSE(order->Include(smart_ptr<I_Field>(table->field(2))));
  EXPECT_FALSE(order->Include(nullptr));
}

TEST(SortOrder, ResolveFillsOnlyMissingFieldsWithoutKeepingReferences) {
  smart_ptr<FieldTable> table(new FieldTable(3));
  smart_ptr<FieldTable> other(new FieldTable(3));
  smart_ptr<SortOrder> order = makeNewSortOrder();
  SortItem preset = ItemAt(1);
  preset.mpField = other->field(3);
  order->AddSortItem(preset);
  order->AddSortItem(ItemAt(2));
  order->AddSortItem(ItemAt(9));  // no such field: stays null

  order->ResolveFieldsByIndex(table.get());
  EXPECT_EQ(order->GetSortItem(1).mpField, other->field(3));
  EXPECT_EQ(order->GetSortItem(2).mpField, table->field(2));
  EXPECT_EQ(order->GetSortItem(3).mpField, nullptr);
  EXPECT_EQ(table->field(2)->get_RefsCount(), 1u);  // the table's own reference
}

}  // namespace
}  // namespace tqr
