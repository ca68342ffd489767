#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"

namespace tqr {
namespace {

// A counted object that records its own deletion.
class Probe : public UnknownImpl<I_Unknown> {
 public:
  explicit Probe(int* deleted = nullptr) : mDeleted(deleted) {}
  ~Probe() override {
    if (mDeleted) ++*mDeleted;
  }
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
    return table;
  }

 private:
  int* mDeleted;
};

using ProbeArray = ArrayOfSmartPtrs<smart_ptr<Probe>>;

TEST(ArrayOfSmartPtrs, GrowsByDoubling) {
  smart_ptr<ProbeArray> array(new ProbeArray());
  EXPECT_EQ(array->get_Count(), 0u);
  EXPECT_EQ(array->get_Capacity(), 10u);
  smart_ptr<Probe> item(new Probe());
  for (int i = 0; i < 10; ++i) array->AddItem(item);
  EXPECT_EQ(array->get_Capacity(), 10u);
  array->AddItem(item);
  EXPECT_EQ(array->get_Capacity(), 20u);
  for (int i = 0; i < 10; ++i) array->AddItem(item);
  EXPECT_EQ(array->get_Capacity(), 40u);
  EXPECT_EQ(item->get_RefsCount(), 22u);

  smart_ptr<ProbeArray> empty(new ProbeArray(0));
  EXPECT_EQ(empty->get_Capacity(), 0u);
  empty->AddItem(item);
  EXPECT_EQ(empty->get_Capacity(), 10u);
}

TEST(ArrayOfSmartPtrs, ReferencesFollowCopyMoveAndRelease) {
  int deleted = 0;
  smart_ptr<Probe> a(new Probe(&deleted));
  smart_ptr<Probe> b(new Probe(&deleted));
  {
    smart_ptr<ProbeArray> array(new ProbeArray());
    array->AddItem(a);
    EXPECT_EQ(a->get_RefsCount(), 2u);
    smart_ptr<Probe> moved = b;
    array->AddItem(std::move(moved));
    EXPECT_FALSE(moved);
    EXPECT_EQ(b->get_RefsCount(), 2u);
    array->AddItem(smart_ptr<Probe>());  // a null item
    EXPECT_EQ(array->get_Count(), 3u);
    EXPECT_EQ(array->get_ItemAt(2).get(), b.get());
    EXPECT_EQ(array->QueryInterface(1), static_cast<I_Unknown*>(array.get()));
    EXPECT_EQ(array->QueryInterface(2201), nullptr);
    EXPECT_EQ(array->get_RefsCount(), 1u);
  }
  EXPECT_EQ(a->get_RefsCount(), 1u);
  EXPECT_EQ(b->get_RefsCount(), 1u);
  a = nullptr;
  b = nullptr;
  EXPECT_EQ(deleted, 2);
}

TEST(ArrayOfSmartPtrs, InsertRemoveAndSetCount) {
  smart_ptr<Probe> a(new Probe()), b(new Probe()), c(new Probe());
  smart_ptr<ProbeArray> array(new ProbeArray());
  array->AddItem(a);
  array->AddItem(b);
  array->AddItem(a);
  array->InsertItem(c, 0);
  EXPECT_EQ(array->get_ItemAt(1).get(), c.get());
  array->InsertItem(c, 99);
  EXPECT_EQ(array->get_ItemAt(5).get(), c.get());
  // Inserting an item that lives in the array itself, while the block grows.
  for (int i = 0; i < 5; ++i) array->AddItem(b);
  ASSERT_EQ(array->get_Count(), array->get_Capacity());
  array->InsertItem(array->get_ItemAt(1), 1);
  EXPECT_EQ(array->get_ItemAt(2).get(), c.get());

  array->Clear();
  array->AddItem(a);
  array->AddItem(b);
  array->AddItem(a);
  array->RemoveItem(a);  // only the first occurrence
  ASSERT_EQ(array->get_Count(), 2u);
  EXPECT_EQ(array->get_ItemAt(1).get(), b.get());
  EXPECT_EQ(array->get_ItemAt(2).get(), a.get());
  EXPECT_EQ(a->get_RefsCount(), 2u);
  array->RemoveItem(c);
  EXPECT_EQ(array->get_Count(), 2u);
  // By position: the last item, then the first, each releasing its reference.
  array->AddItem(c);
  array->RemoveItemAt(3);
  ASSERT_EQ(array->get_Count(), 2u);
  EXPECT_EQ(c->get_RefsCount(), 1u);
  EXPECT_EQ(array->get_ItemAt(2).get(), a.get());
  array->RemoveItemAt(1);
  ASSERT_EQ(array->get_Count(), 1u);
  EXPECT_EQ(array->get_ItemAt(1).get(), a.get());
  EXPECT_EQ(b->get_RefsCount(), 1u);

  smart_ptr<ProbeArray> sized(new ProbeArray());
  sized->SetItemsCount(5);
  EXPECT_EQ(sized->get_Count(), 5u);
  EXPECT_FALSE(sized->get_ItemAt(5));
  sized->get_ItemAt(4) = a;
  sized->get_ItemAt(5) = b;
  sized->SetItemsCount(2);
  EXPECT_EQ(sized->get_Count(), 2u);
  EXPECT_EQ(sized->get_Capacity(), 10u);
  EXPECT_EQ(a->get_RefsCount(), 2u);
  sized->SetItemsCount(25);
  EXPECT_EQ(sized->get_Capacity(), 25u);
  EXPECT_FALSE(sized->get_ItemAt(25));
  EXPECT_THROW(sized->Reserve(1u << 30), std::bad_alloc);
  EXPECT_EQ(sized->get_Capacity(), 25u);
}

// The slots inside the object hold the first items; past them the items move
// to a heap block, in order and with their references, and each one is
// released once when the array goes, wherever it then lives.
TEST(ArrayOfSmartPtrs, RoomInsideTheObjectThenTheHeap) {
  using RoomArray = ArrayOfSmartPtrsWithRoom<smart_ptr<Probe>, 4>;
  struct Case {
    uint32_t capacity;
    int items;
    uint32_t capacityAfter;  // after one more item than `items` was in it
  };
  for (Case const& c : {Case{4, 0, 4}, Case{4, 3, 4}, Case{4, 4, 8}, Case{4, 5, 8}, Case{4, 9, 16},
                        Case{2, 4, 8}, Case{6, 5, 6}, Case{6, 7, 12}}) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", items " << c.items);
    int deleted = 0;
    std::vector<smart_ptr<Probe>> probes;
    for (int i = 0; i < c.items; ++i) probes.emplace_back(new Probe(&deleted));
    {
      smart_ptr<RoomArray> array(new RoomArray(c.capacity));
      EXPECT_EQ(array->get_Capacity(), std::max<uint32_t>(c.capacity, 4));
      for (auto const& probe : probes) array->AddItem(probe);
      // One inserted in front of the rest, then removed, moves every slot.
      array->InsertItem(smart_ptr<Probe>(new Probe(&deleted)), 0);
      array->RemoveItem(array->get_ItemAt(1));
      EXPECT_EQ(deleted, 1);
      ASSERT_EQ(array->get_Count(), static_cast<uint32_t>(c.items));
      EXPECT_EQ(array->get_Capacity(), c.capacityAfter);
      for (int i = 0; i < c.items; ++i) {
        EXPECT_EQ(array->get_ItemAt(i + 1).get(), probes[i].get()) << "item " << i + 1;
        EXPECT_EQ(probes[i]->get_RefsCount(), 2u) << "item " << i + 1;
      }
    }
    for (auto const& probe : probes) EXPECT_EQ(probe->get_RefsCount(), 1u);
    probes.clear();
    EXPECT_EQ(deleted, c.items + 1);
  }
}

struct Tracked {
  explicit Tracked(int* counter) : deletions(counter) {}
  ~Tracked() { ++*deletions; }
  int* deletions;
};

TEST(ArrayOfPtrs, OwnershipDecidesDeletion) {
  int deleted = 0;
  {
    smart_ptr<ArrayOfPtrs<Tracked*>> owning(new ArrayOfPtrs<Tracked*>(0, 1));
    EXPECT_EQ(owning->get_Capacity(), 0u);
    for (int i = 0; i < 4; ++i) owning->Append(new Tracked(&deleted));
    EXPECT_EQ(owning->get_Capacity(), 10u);
    Tracked* second = owning->get_ItemAt(2);
    owning->RemoveAt(0);
    owning->RemoveAt(5);
    EXPECT_EQ(owning->get_Count(), 4u);
    owning->RemoveAt(1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(owning->get_ItemAt(1), second);
    Tracked* last = owning->get_ItemAt(3);
    owning->RemoveLast();
    EXPECT_EQ(owning->get_Count(), 2u);
    EXPECT_EQ(deleted, 1);
    delete last;
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(owning->FindIndex(second), 1u);
    EXPECT_EQ(owning->FindIndex(nullptr), 0u);
  }
  EXPECT_EQ(deleted, 4);

  Tracked kept(&deleted);
  {
    smart_ptr<ArrayOfPtrs<Tracked*>> borrowing(new ArrayOfPtrs<Tracked*>());
    borrowing->Append(&kept);
    borrowing->Append(nullptr);
  }
  EXPECT_EQ(deleted, 4);
}

TEST(ArrayOfClasses, FindResizeAndMove) {
  smart_ptr<ArrayOfClasses<std::string>> strings(new ArrayOfClasses<std::string>());
  for (const char* s : {"a", "b", "a"}) strings->Append(s);
  EXPECT_EQ(strings->FindIndex("a"), 1u);
  EXPECT_EQ(strings->FindIndex("b"), 2u);
  EXPECT_EQ(strings->FindIndex("c"), 0u);
  std::string longText(100, 'x');
  strings->Append(longText);
  for (int i = 0; i < 20; ++i) strings->Append(std::to_string(i));
  EXPECT_EQ(strings->get_Capacity(), 40u);
  EXPECT_EQ(strings->get_ItemAt(4), longText);
  strings->Resize(2);
  EXPECT_EQ(strings->get_Count(), 2u);
  EXPECT_EQ(strings->get_ItemAt(2), "b");
  strings->Resize(0);
  EXPECT_EQ(strings->get_Count(), 0u);
  EXPECT_EQ(strings->get_Capacity(), 0u);
  strings->Append("z");
  EXPECT_EQ(strings->get_Capacity(), 10u);

  smart_ptr<ArrayOfSimples<unsigned>> numbers(new ArrayOfSimples<unsigned>(3));
  numbers->Append(7);
  numbers->Append(9);
  EXPECT_EQ(numbers->FindIndex(9), 2u);
  EXPECT_EQ(numbers->QueryInterface(1), static_cast<I_Unknown*>(numbers.get()));
  EXPECT_EQ(numbers->QueryInterface(5), nullptr);
  EXPECT_EQ(numbers->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace tqr
