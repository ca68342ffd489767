#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/threads/thread_pool.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/bit_set_01.h"

namespace tqr {
namespace set_kinds_test {
namespace {

std::vector<ID_TYPE> Items(const ArraySet& set) {
  return {set.begin(), set.end()};
}

smart_ptr<ArraySet> Array(std::vector<ID_TYPE> ids) {
  smart_ptr<ArraySet> set = new ArraySet(0);
  for (ID_TYPE id : ids) set->Append(id);
  return set;
}

smart_ptr<BitSet> Bits(uint32_t max, std::vector<ID_TYPE> ids) {
  smart_ptr<BitSet> set = new BitSet(max);
  for (ID_TYPE id : ids) set->Append(id);
  return set;
}

std::vector<ID_TYPE> Walk(const I_Set& set) {
  std::vector<ID_TYPE> ids;
  smart_ptr<I_SetIterator> it = set.MakeNewIterator();
  for (ID_TYPE id = it->FirstItem(); id != 0; id = it->NextItem()) ids.push_back(id);
  return ids;
}

TEST(BitSet, BuildsFromAnArraySetWithinItsRange) {
  smart_ptr<BitSet> set = new BitSet(100, Array({0, 5, 5, 101}));
  EXPECT_EQ(Walk(*set), std::vector<ID_TYPE>{5});
  EXPECT_EQ(set->get_Count(), 1u);
  EXPECT_FALSE(set->Subset(1, 2));
  EXPECT_TRUE(set->get_IsSorted());
}

TEST(BitSet, EqualityWithAnArraySetComparesMembershipBothWays) {
  struct Case {
    std::vector<ID_TYPE> bits, items;
    bool equal;
  };
  const Case cases[] = {
      {{1, 2}, {2, 1}, true}, {{1, 2}, {2, 1, 2}, true}, {{1, 2}, {1}, false},        {{1, 2}, {}, false},
      {{}, {}, true},         {{}, {1}, false},          {{1, 2}, {1, 2, 11}, false},
  };
  for (const Case& c : cases) {
    smart_ptr<BitSet> bits = Bits(10, c.bits);
    smart_ptr<ArraySet> items = Array(c.items);
    EXPECT_EQ(bits->IsEqual(smart_ptr<const I_Set>(items)), c.equal) << c.items.size();
    EXPECT_EQ(items->IsEqual(smart_ptr<const I_Set>(bits)), c.equal);
  }
}

TEST(BitSet, InPlaceWithArraySets) {
  smart_ptr<BitSet> set = Bits(10, {});
  set->SetItemsInRange(1, 10);
  set->IntersectionInPlace(*Array({5, 3, 3}));
  EXPECT_EQ(Walk(*set), (std::vector<ID_TYPE>{3, 5}));

  set->SetItemsInRange(1, 10);
  set->IntersectionInPlace(*Array({5, 20}));
  EXPECT_EQ(Walk(*set), std::vector<ID_TYPE>{5});

  smart_ptr<ArraySet> twice = Array({4, 4});
  set->SymmetricDifferenceInPlace(*twice);
  EXPECT_EQ(Walk(*set), std::vector<ID_TYPE>{5});
  EXPECT_TRUE(twice->get_IsSorted());
}

TEST(BitSet, IndexAndIteratorPositions) {
  smart_ptr<BitSet> set = Bits(20, {4, 9, 12});
  EXPECT_EQ((*set)(2), 9u);
  EXPECT_EQ((*set)(4), 0u);
  smart_ptr<I_SetIterator> it = set->MakeNewIterator();
  ASSERT_TRUE(it->GoTo(2));
  EXPECT_EQ(it->NextItem(), 12u);
  EXPECT_EQ(it->NextItem(), 0u);
  EXPECT_EQ(it->LastItem(), 12u);
  EXPECT_EQ(it->PrevItem(), 9u);
  EXPECT_FALSE(Bits(5, {})->MakeNewIterator()->First());
  EXPECT_EQ(Bits(5, {})->MakeNewIterator()->FirstItem(), 0u);
}

TEST(ArraySet, GrowthAndTheSortedFlag) {
  ArraySet set(0);
  set.Append(1);
  EXPECT_EQ(set.get_MaxCount(), 100u);
  for (ID_TYPE id = 2; id <= 101; ++id) set.Append(id);
  EXPECT_EQ(set.get_MaxCount(), 200u);
  EXPECT_TRUE(set.get_IsSorted());
  set.Append(101);
  EXPECT_TRUE(set.get_IsSorted());
  set.Append(3);
  EXPECT_FALSE(set.get_IsSorted());

  ArraySet small(0);
  small.Append(5);
  small.Append(3);
  small.Remove(7);
  EXPECT_EQ(small.get_Count(), 2u);
  small.Remove(5);
  small.Remove(3);
  EXPECT_TRUE(small.get_IsSorted());
}

// A small room lives inside the set and a larger one in a block of its own;
// every change of room, move and copy between the two keeps the items, and
// the total of rooms comes back to where it was.
TEST(ArraySet, ItemsSurviveEveryChangeOfRoomMoveAndCopy) {
  struct Case {
    const char* name;
    uint32_t firstRoom;
    std::vector<uint32_t> rooms;  // Resize to each in turn
  };
  const std::vector<Case> cases = {
      {"small stays small", 1, {2, 4, 3}},
      {"small grows into a block", 1, {5, 40}},
      {"block shrinks into the set", 40, {4, 1}},
      {"block to set and back", 8, {2, 9, 3}},
      {"empty to small", 0, {1}},
      {"small to none", 3, {0, 2}},
  };
  const uint32_t before = ArraySet::get_TotalSize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ArraySet set(c.firstRoom);
      std::vector<ID_TYPE> expected;
      for (ID_TYPE id = 1; id <= c.firstRoom; ++id) {
        set.Append(id * 7);
        expected.push_back(id * 7);
      }
      for (uint32_t room : c.rooms) {
        set.Resize(room);
        if (expected.size() > room) expected.resize(room);
        EXPECT_EQ(Items(set), expected) << "room " << room;
        EXPECT_EQ(set.get_MaxCount(), room);
        // The room past the items is zeroed, as before.
        for (uint32_t i = set.get_Count(); i < room; ++i) EXPECT_EQ(set.begin()[i], 0u);
        while (set.get_Count() < room) {
          set.Append(1000 + set.get_Count());
          expected.push_back(1000 + static_cast<ID_TYPE>(expected.size()));
        }
        EXPECT_EQ(Items(set), expected);
      }
      ArraySet copy(set);
      EXPECT_EQ(Items(copy), expected);
      ArraySet moved(std::move(set));
      EXPECT_EQ(Items(moved), expected);
      EXPECT_EQ(set.get_Count(), 0u);
      EXPECT_EQ(set.get_MaxCount(), 0u);
      ArraySet target(2);
      target.Append(99);
      target = std::move(moved);
      EXPECT_EQ(Items(target), expected);
      EXPECT_TRUE(moved.get_IsEmpty());
      moved = copy;  // a set moved from takes items again
      EXPECT_EQ(Items(moved), expected);
      set.Append(5);
      EXPECT_EQ(Items(set), std::vector<ID_TYPE>{5});
      // Changing a copy leaves its source alone, whichever room each has.
      if (!expected.empty()) {
        copy(1) = 12345;
        EXPECT_EQ(Items(target), expected);
      }
    }
    EXPECT_EQ(ArraySet::get_TotalSize(), before);
  }
}

TEST(ArraySet, SearchesCountsAndSubsets) {
  smart_ptr<ArraySet> unsorted = Array({5, 2, 4, 4, 9});
  EXPECT_EQ(unsorted->CountInRange(2, 4), 3u);
  EXPECT_TRUE(unsorted->Include(9));
  EXPECT_FALSE(unsorted->Include(3));
  EXPECT_EQ(Array({7, 8, 9})->FindIndex(9, 2, 0), 2u);
  EXPECT_EQ(Array({7, 8, 9})->FindIndex(6), 0u);
  EXPECT_EQ(Walk(*Array({7, 8, 9, 10})->Subset(2, 3)), (std::vector<ID_TYPE>{8, 9}));
  EXPECT_TRUE(Array({7, 8, 9, 10})->Subset(0, 3)->get_IsEmpty());
  EXPECT_EQ(Walk(*Array({7, 8})->Subset(2, 9)), std::vector<ID_TYPE>{8});
}

TEST(ArraySet, MergesSortTheirOperands) {
  smart_ptr<ArraySet> a = Array({3, 1}), b = Array({2, 3});
  smart_ptr<ArraySet> u = a->UnionWithArraySet(b.get());
  EXPECT_EQ(Items(*u), (std::vector<ID_TYPE>{1, 2, 3}));
  EXPECT_TRUE(a->get_IsSorted() && b->get_IsSorted());
  EXPECT_FALSE(Array({1, 2})->IntersectionWithArraySet(Array({3}).get()));
  EXPECT_EQ(Items(*a->DifferenceWithArraySet(nullptr)), (std::vector<ID_TYPE>{1, 3}));
  EXPECT_FALSE(a->IntersectionWithArraySet(nullptr));
  EXPECT_EQ(Items(*Array({1, 1})->UnionWithArraySet(Array({}).get())), (std::vector<ID_TYPE>{1, 1}));

  smart_ptr<ArraySet> c = Array({1, 2});
  c->IntersectionInPlace(Array({5}));
  EXPECT_TRUE(c->get_IsEmpty());
  EXPECT_EQ(c->get_MaxCount(), 0u);
}

TEST(ArraySet, RowsOfSeveralColumns) {
  smart_ptr<ArraySet> rows = Array({1, 10, 2, 20, 3, 30});
  ArraySetIterator it(rows.get());
  it.put_ColumnCount(2);
  std::vector<ID_TYPE> firsts;
  for (ID_TYPE id = it.FirstItem(); id != 0; id = it.NextItem()) firsts.push_back(id);
  EXPECT_EQ(firsts, (std::vector<ID_TYPE>{1, 2, 3}));
  EXPECT_EQ(it.LastItem(), 3u);
  EXPECT_FALSE(it.GoTo(4));
  ASSERT_TRUE(it.GoTo(2));
  ID_TYPE row[2];
  it.ReadRow(row);
  EXPECT_EQ(row[1], 20u);

  smart_ptr<ArraySet> picked = CopyItemsExcept(*rows, Array({3, 1}), 2);
  EXPECT_EQ(Items(*picked), (std::vector<ID_TYPE>{3, 30, 1, 10}));
  smart_ptr<ArraySet> kept = RemoveItemsExcept(rows, Array({}), 2);
  EXPECT_EQ(kept.get(), rows.get());
  EXPECT_TRUE(rows->get_IsEmpty());
}

TEST(ArraySet, FromFullAndPartialBitSets) {
  smart_ptr<BitSet> full = Bits(5, {});
  full->SetAll();
  EXPECT_EQ(Items(ArraySet(*full, 0xFFFFFFFF)), (std::vector<ID_TYPE>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Items(ArraySet(*full, 3)), (std::vector<ID_TYPE>{1, 2, 3}));
  EXPECT_EQ(Items(ArraySet(*Bits(100, {7, 64, 99}), 2)), (std::vector<ID_TYPE>{7, 64}));

  // Spare bits above the maximum are never taken as ids.
  smart_ptr<BitSet> ends = Bits(70, {});
  ends->SetBits(2, 69);
  ends->Invert();
  ArraySet limited(*ends, 0xFFFFFFFF);
  EXPECT_EQ(Items(limited), (std::vector<ID_TYPE>{1, 70}));
  EXPECT_EQ(limited.get_MaxCount(), 2u);
  smart_ptr<ArraySet> appended = Array({5});
  appended->AppendBitSetPositions(*ends);
  EXPECT_EQ(Items(*appended), (std::vector<ID_TYPE>{5, 1, 70}));
}

TEST(ArraySet, LargeWorkSplitsOverThePool) {
  auto pool = std::make_unique<ThreadPool>(2);
  ThreadPool* previous = gpThreadPool;
  gpThreadPool = pool.get();
  smart_ptr<BitSet> full = new BitSet(2'500'000);
  full->SetAll();
  ArraySet seq(*full, 0xFFFFFFFF);
  ArraySet unsorted(seq);
  unsorted.Append(1);  // no longer ascending: searched in pieces
  bool found = unsorted.Include(2'400'000);
  bool missing = unsorted.Include(2'600'000);
  gpThreadPool = previous;
  EXPECT_EQ(seq.get_Count(), 2'500'000u);
  EXPECT_EQ(seq.begin()[1'999'999], 2'000'000u);
  EXPECT_TRUE(found);
  EXPECT_FALSE(missing);
}

// Each face answers its own id; id 1 answers the first; others are unknown.
template <class Object>
void ExpectFaces(const Object& object, const std::vector<std::pair<uint32_t, const void*>>& faces) {
  EXPECT_EQ(object.QueryInterface(1), faces.front().second);
  for (const auto& [id, face] : faces) EXPECT_EQ(object.QueryInterface(id), face) << id;
  EXPECT_EQ(object.QueryInterface(kIID_RowSet), nullptr);
}

TEST(SetFaces, SetsAndIteratorsAnswerTheirInterfaces) {
  for (smart_ptr<I_Set> set : {smart_ptr<I_Set>(new BitSet(10)), smart_ptr<I_Set>(new ArraySet(3))}) {
    const auto& base = static_cast<const Set&>(*set);
    ExpectFaces(base, {{kIID_Set, static_cast<const I_Set*>(&base)},
                       {kIID_ForeignPlugin, static_cast<const I_ForeignPlugin*>(&base)},
                       {kIID_Serializable, static_cast<const I_Serializable*>(&base)}});
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    const auto& cursor = static_cast<const SetIterator&>(*it);
    ExpectFaces(cursor, {{kIID_SetIterator, static_cast<const I_SetIterator*>(&cursor)},
                         {kIID_ForeignPlugin, static_cast<const I_ForeignPlugin*>(&cursor)}});
    EXPECT_EQ(cursor.QueryInterface(kIID_Serializable), nullptr);
  }
}

TEST(BitSet01, RangeAndEmptyStates) {
  smart_ptr<BitSet_01> range = new BitSet_01(BitSet_01::kRange, 5);
  EXPECT_EQ(range->get_Count(), 5u);
  EXPECT_TRUE(range->Include(5));
  EXPECT_FALSE(range->Include(6));
  EXPECT_FALSE(range->Include(0));
  EXPECT_EQ(range->CountInRange(4, 10), 2u);
  EXPECT_EQ(range->CountInRange(6, 9), 0u);
  EXPECT_EQ(Walk(*range), (std::vector<ID_TYPE>{1, 2, 3, 4, 5}));
  EXPECT_EQ(range->MakeNewIterator()->LastItem(), 5u);
  EXPECT_EQ((*range)(3), 3u);
  EXPECT_EQ(range->QueryInterface(kIID_Serializable), nullptr);

  for (auto state : {BitSet_01(BitSet_01::kEmpty, 5), BitSet_01(BitSet_01::kRange, 0)}) {
    EXPECT_TRUE(state.get_IsEmpty());
    EXPECT_FALSE(state.Include(1));
  }
  EXPECT_FALSE(smart_ptr<I_Set>(new BitSet_01(BitSet_01::kEmpty, 5))->MakeNewIterator()->First());

  smart_ptr<BitSet> same = Bits(5, {1, 2, 3, 4, 5});
  EXPECT_TRUE(range->IsEqual(smart_ptr<const I_Set>(same)));
  EXPECT_TRUE(range->IsEqual(smart_ptr<const I_Set>(Array({5, 4, 3, 2, 1, 1}))));
  EXPECT_FALSE(range->IsEqual(smart_ptr<const I_Set>(Array({2, 3, 4, 5, 6}))));
}

TEST(BitSet01, ChangesRaiseTheInternalError) {
  smart_ptr<I_Set> range = new BitSet_01(BitSet_01::kRange, 5);
  auto code = [&](auto call) {
    try {
      call();
    } catch (const xInternalError& e) {
      return e.get_ErrorCode();
    }
    return 0u;
  };
  EXPECT_EQ(code([&] { range->Append(1); }), ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED);
  EXPECT_EQ(code([&] { range->Clear(); }), ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED);
  EXPECT_EQ(code([&] { range->Sort(); }), ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED);
  EXPECT_EQ(range->get_Count(), 5u);
}

}  // namespace
}  // namespace set_kinds_test
}  // namespace tqr
