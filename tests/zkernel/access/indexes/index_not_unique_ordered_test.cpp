// The ordered non-unique index: each key's record ids in the order its owner
// gives, across many pages and big runs, compared with a multimap (which
// keeps equal keys in insertion order).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zkernel/access/indexes/index_not_unique.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using test::IdsOf;
using test::ULong;

smart_ptr<Index_NotUnique_WithOrder> NewOrdered(smart_ptr<I_File> const& file) {
  smart_ptr<I_Value> model = test::NewValue(kTypeULong);
  return smart_ptr<Index_NotUnique_WithOrder>(
      new Index_NotUnique_WithOrder(model.get(), nullptr, file, 1, String("links"), 0));
}

smart_ptr<ArraySet> ListOf(std::vector<uint32_t> const& ids) {
  smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
  for (uint32_t id : ids) set->Append(id);
  return set;
}

class OrderedTest : public ::testing::TestWithParam<bool> {
 protected:
  OrderedTest() : mVolume(GetParam()), mIndex(NewOrdered(mVolume.File())) { mIndex->Create(); }

  std::vector<uint32_t> List(uint32_t key) { return IdsOf(mIndex->FindAsArraySet(*ULong(key), 0xFFFFFFFFu)); }

  test::IndexVolume mVolume;
  smart_ptr<Index_NotUnique_WithOrder> mIndex;
};

TEST_P(OrderedTest, ReplacingAListKeepsTheGivenOrder) {
  for (uint32_t id : {5u, 1u, 9u}) mIndex->Insert(ULong(3).get(), id);
  mIndex->Insert(ULong(4).get(), 2);
  EXPECT_EQ(List(3), (std::vector<uint32_t>{5, 1, 9}));
  mIndex->put_Order(ULong(3).get(), ListOf({9, 5, 1}).get());
  EXPECT_EQ(List(3), (std::vector<uint32_t>{9, 5, 1}));
  EXPECT_EQ(List(4), (std::vector<uint32_t>{2}));
  // Longer, shorter, repeated ids taken once, and empty.
  mIndex->put_Order(ULong(3).get(), ListOf({8, 9, 8, 7, 5, 1}).get());
  EXPECT_EQ(List(3), (std::vector<uint32_t>{8, 9, 7, 5, 1}));
  EXPECT_EQ(mIndex->get_RecordCount(), 6u);
  mIndex->put_Order(ULong(3).get(), ListOf({1}).get());
  EXPECT_EQ(List(3), (std::vector<uint32_t>{1}));
  mIndex->put_Order(ULong(3).get(), ListOf({}).get());
  EXPECT_TRUE(List(3).empty());
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 1u);
  EXPECT_EQ(mIndex->get_RecordCount(), 1u);
  // A new key takes its list whole.
  mIndex->put_Order(ULong(6).get(), ListOf({30, 10, 20}).get());
  EXPECT_EQ(List(6), (std::vector<uint32_t>{30, 10, 20}));
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

TEST_P(OrderedTest, ALongListRunsOverBigPagesInOrder) {
  std::vector<uint32_t> ids;
  for (uint32_t id = 3000; id >= 1; --id) ids.push_back(id);
  mIndex->put_Order(ULong(2).get(), ListOf(ids).get());
  EXPECT_GE(mIndex->get_DataPageCount(), 3u);
  EXPECT_EQ(List(2), ids);
  mIndex->Insert(ULong(2).get(), 5000);
  mIndex->Insert(ULong(2).get(), 1500);  // present: nothing changes
  ids.push_back(5000);
  EXPECT_EQ(List(2), ids);
  mIndex->Remove(ULong(2).get(), 2);
  ids.erase(std::find(ids.begin(), ids.end(), 2u));
  EXPECT_EQ(List(2), ids);
  EXPECT_EQ(mIndex->get_RecordCount(), 3000u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  mIndex->put_Order(ULong(2).get(), ListOf({4, 2}).get());
  EXPECT_EQ(List(2), (std::vector<uint32_t>{4, 2}));
  EXPECT_EQ(mIndex->get_DataPageCount(), 1u);
  EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
}

// One key among full pages of neighbours is given lists of every shape in
// turn: the same ids reordered, longer on its page, long enough for a run,
// a longer and a shorter run, back to one page, and gone; after each step
// the key reads its new list, the neighbours keep theirs, and the counters
// and the pages stay sound.
TEST_P(OrderedTest, ReplacementsCrossEveryListShape) {
  std::map<uint32_t, std::vector<uint32_t>> model;
  uint32_t nextRecID = 1;
  for (uint32_t key = 1; key <= 400; ++key) {
    if (key == 200) continue;
    for (int n = 0; n < 3; ++n) {
      mIndex->Insert(ULong(key).get(), nextRecID);
      model[key].push_back(nextRecID++);
    }
  }
  std::mt19937 random(11);
  auto listOf = [&](size_t length) {
    std::vector<uint32_t> ids(length);
    for (auto& id : ids) id = nextRecID++;
    std::shuffle(ids.begin(), ids.end(), random);
    return ids;
  };
  auto check = [&] {
    uint64_t records = 0;
    for (auto const& [key, ids] : model) {
      ASSERT_EQ(List(key), ids) << "key " << key;
      records += ids.size();
    }
    if (!model.count(200)) {
      ASSERT_TRUE(List(200).empty());
    }
    ASSERT_EQ(mIndex->get_RecordCount(), records);
    ASSERT_EQ(mIndex->get_DistinctValueCount(), model.size());
    ASSERT_TRUE(mIndex->Diagnose(nullptr, 0));
  };
  size_t const lengths[] = {3, 3, 40, 600, 1200, 5000, 2100, 900, 2, 0, 2500, 0, 1};
  for (size_t length : lengths) {
    SCOPED_TRACE("list of " + std::to_string(length));
    std::vector<uint32_t> ids = listOf(length);
    if (length == 3 && model.count(200)) {
      // The same records in another order: rewritten where they lie.
      ids = model[200];
      std::reverse(ids.begin(), ids.end());
    }
    uint32_t const pages = mIndex->get_DataPageCount();
    bool const sameLength = model.count(200) && model[200].size() == ids.size();
    mIndex->put_Order(ULong(200).get(), ListOf(ids).get());
    if (ids.empty())
      model.erase(200);
    else
      model[200] = ids;
    if (sameLength) {
      EXPECT_EQ(mIndex->get_DataPageCount(), pages);
    }
    ASSERT_NO_FATAL_FAILURE(check());
  }
  mIndex->Close();
  mIndex->Open();
  ASSERT_NO_FATAL_FAILURE(check());
}

// A key on the first or the last place of its page, and the only key of the
// index, grows into a run and shrinks back.
TEST_P(OrderedTest, EdgeKeysGrowIntoRunsAndBack) {
  for (uint32_t key : {1u, 2u, 3u})
    for (uint32_t id = key * 10; id < key * 10 + 5; ++id) mIndex->Insert(ULong(key).get(), id);
  for (uint32_t key : {1u, 3u, 9u}) {
    SCOPED_TRACE("key " + std::to_string(key));
    std::vector<uint32_t> ids;
    for (uint32_t id = 5000; id > 2000; --id) ids.push_back(id + key);
    mIndex->put_Order(ULong(key).get(), ListOf(ids).get());
    EXPECT_EQ(List(key), ids);
    EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
    ids.resize(7);
    mIndex->put_Order(ULong(key).get(), ListOf(ids).get());
    EXPECT_EQ(List(key), ids);
    EXPECT_EQ(List(2), (std::vector<uint32_t>{20, 21, 22, 23, 24}));
    EXPECT_TRUE(mIndex->Diagnose(nullptr, 0));
  }
  EXPECT_EQ(mIndex->get_RecordCount(), 7u + 5u + 7u + 7u);
  EXPECT_EQ(mIndex->get_DistinctValueCount(), 4u);
}

TEST_P(OrderedTest, TheFactoryMakesTheOrderedKind) {
  smart_ptr<I_Value> model = test::NewValue(kTypeULong);
  IndexCreation creation;
  creation.mKind = kIndexKind_NonUniqueWithOrder;
  creation.mKeyModel = model.get();
  creation.mFile = mVolume.File();
  smart_ptr<I_Index> made = MakeIndexOfKind(creation);
  EXPECT_NE(dynamic_cast<Index_NotUnique_WithOrder*>(made.get()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, OrderedTest, ::testing::Bool(), test::OrderName);

class OrderedModelTest : public ::testing::TestWithParam<bool> {};

TEST_P(OrderedModelTest, RandomChangesMatchTheModel) {
  test::IndexVolume volume(GetParam());
  smart_ptr<Index_NotUnique_WithOrder> index = NewOrdered(volume.File());
  index->Create();
  std::multimap<uint32_t, uint32_t> model;
  uint32_t nulls = 0;
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> pick(0, 300);
  std::uniform_int_distribution<uint32_t> percent(0, 99);
  uint32_t nextRecID = 1;
  smart_ptr<I_Value> null = test::NewValue(kTypeULong);
  auto compare = [&] {
    std::set<uint32_t> keys;
    for (auto const& pair : model) keys.insert(pair.first);
    ASSERT_EQ(index->get_RecordCount(), model.size() + nulls);
    ASSERT_EQ(index->get_DistinctValueCount(), keys.size());
    ASSERT_TRUE(index->Diagnose(nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(test::ExpectWalkEqualsModel(
        *index, model, [](I_Value const& key) { return key.get_ULong(); }, true));
    for (uint32_t k : {0u, 7u, 150u, 299u}) {
      std::vector<uint32_t> expected;
      for (auto [it, end] = model.equal_range(k); it != end; ++it) expected.push_back(it->second);
      ASSERT_EQ(IdsOf(index->FindAsArraySet(*ULong(k), 0xFFFFFFFFu)), expected) << k;
    }
  };
  for (int phase = 0; phase < 3; ++phase) {
    for (int step = 0; step < 4000; ++step) {
      uint32_t const roll = percent(random);
      // A hot key takes a share of the records, so that its list runs over pages.
      uint32_t const k = percent(random) < 30 ? 150 : pick(random);
      if (roll < 5) {
        index->Insert(null.get(), nextRecID++);
        ++nulls;
      } else if (roll < (phase == 2 ? 30u : 70u) || model.empty()) {
        index->Insert(ULong(k).get(), nextRecID);
        model.insert({k, nextRecID++});
      } else if (roll < 95) {
        auto it = model.begin();
        std::advance(it, static_cast<long>(random() % model.size()));
        index->Remove(ULong(it->first).get(), it->second);
        model.erase(it);
      } else {
        // The key's list in a new order, one record dropped and one added.
        std::vector<uint32_t> ids;
        for (auto [it, end] = model.equal_range(k); it != end; ++it) ids.push_back(it->second);
        std::shuffle(ids.begin(), ids.end(), random);
        if (!ids.empty()) ids.pop_back();
        ids.push_back(nextRecID++);
        index->put_Order(ULong(k).get(), ListOf(ids).get());
        model.erase(k);
        for (uint32_t id : ids) model.insert({k, id});
      }
    }
    ASSERT_NO_FATAL_FAILURE(compare());
    index->Close();
    index = NewOrdered(volume.File());
    index->Open();
    ASSERT_NO_FATAL_FAILURE(compare());
  }
  while (!model.empty()) {
    auto it = model.begin();
    std::advance(it, static_cast<long>(random() % model.size()));
    index->Remove(ULong(it->first).get(), it->second);
    model.erase(it);
  }
  ASSERT_NO_FATAL_FAILURE(compare());
  EXPECT_EQ(index->get_DataPageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, OrderedModelTest, ::testing::Bool(), test::OrderName);

// A companion that notes, each time it is told of a record, whether the
// telling thread holds the diagnose lock.
class LockProbe final : public SM_Imp {
 public:
  explicit LockProbe(uint32_t count) : SM_Imp(count, 4, false) {}
  bool get_Exists() const override { return true; }
  bool get_IsOpen() const override { return true; }
  bool get_IsReadOnly() const override { return false; }
  uint64_t get_Size() const override { return 0; }
  void Create() override {}
  void Open() override {}
  void Close() override {}
  void Flush() override {}
  void ThrowOut() override {}
  uint32_t get_Key(uint32_t) override { return 0; }
  void put_Key(uint32_t, uint32_t) override {}
  bool OnValueInserted(uint32_t, bool, uint32_t) override {
    ++mTold;
    if (GetDiagnoseMTLock().depth() > 0) ++mHeld;
    return true;
  }

  int mTold = 0;
  int mHeld = 0;
};

TEST(OrderedDiagnoseWorker, AReplacementHoldsTheDiagnoseLockToItsEnd) {
  test::IndexVolume volume(false);
  smart_ptr<Index_NotUnique_WithOrder> index = NewOrdered(volume.File());
  index->Create();
  for (uint32_t id = 1; id <= 5; ++id) index->Insert(ULong(3).get(), id);
  smart_ptr<LockProbe> probe(new LockProbe(100));
  index->put_SortMap(probe);
  std::thread worker([&] {
    gIsThisDiagnoseMTThread = true;
    index->put_Order(ULong(3).get(), ListOf({9, 8, 1, 2}).get());
    gIsThisDiagnoseMTThread = false;
  });
  worker.join();
  // Told of the two new records, after the counters moved, still inside.
  EXPECT_EQ(probe->mTold, 2);
  EXPECT_EQ(probe->mHeld, 2);
  EXPECT_EQ(IdsOf(index->FindAsArraySet(*ULong(3), 0xFFFFFFFFu)), (std::vector<uint32_t>{9, 8, 1, 2}));
  EXPECT_EQ(index->get_RecordCount(), 4u);
}

}  // namespace
}  // namespace tqr
