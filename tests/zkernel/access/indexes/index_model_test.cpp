// Random inserts and removals in a unique index compared with a std::map
// after every phase: searches, ranges, iterator walks and counts, across
// many pages (splits and merges), reopening, down to an empty index, with
// the search shortcuts on and off.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "zkernel/access/indexes/key_points.h"
#include "zshared/values/ranges/range.h"

namespace tqr {
namespace {

using test::IdsOf;
using test::ULong;

struct ModelRow {
  bool mSwapped;
  bool mLoadedPageFirst;
  bool mKeyPoints;
};

std::string ModelName(::testing::TestParamInfo<ModelRow> const& row) {
  return std::string(row.param.mSwapped ? "Swapped" : "Native") +
         (row.param.mLoadedPageFirst ? "_Loaded" : "") + (row.param.mKeyPoints ? "_KeyPoints" : "");
}

class UniqueModelTest : public ::testing::TestWithParam<ModelRow> {
 protected:
  UniqueModelTest() : mVolume(GetParam().mSwapped) {
    gIndex_Opt1_Allowed = GetParam().mLoadedPageFirst;
    gIndex_Opt2_Allowed = GetParam().mKeyPoints;
    mIndex = test::NewUnique(mVolume.File());
    mIndex->Create();
  }
  ~UniqueModelTest() override {
    gIndex_Opt1_Allowed = true;
    gIndex_Opt2_Allowed = true;
  }

  std::vector<uint32_t> ModelRange(uint32_t low, bool lowIn, uint32_t high, bool highIn) const {
    std::vector<uint32_t> ids;
    for (auto it = mModel.lower_bound(low); it != mModel.end(); ++it) {
      if (it->first == low && !lowIn) continue;
      if (it->first > high || (it->first == high && !highIn)) break;
      ids.push_back(it->second);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  void Compare(std::mt19937& random) {
    ASSERT_EQ(mIndex->get_RecordCount(), mModel.size());
    ASSERT_EQ(mIndex->get_DistinctValueCount(), mModel.size());
    ASSERT_TRUE(mIndex->Diagnose(nullptr, 0));
    // The walk yields every pair in key order, forwards and backwards.
    ASSERT_NO_FATAL_FAILURE(test::ExpectWalkEqualsModel(
        *mIndex, mModel, [](I_Value const& key) { return key.get_ULong(); }, true));
    std::uniform_int_distribution<uint32_t> pick(0, kKeys);
    for (int probe = 0; probe < 60; ++probe) {
      uint32_t const k = pick(random);
      auto found = mModel.find(k);
      ASSERT_EQ(mIndex->FindFirstRecID(*ULong(k)), found == mModel.end() ? 0u : found->second) << k;
      uint32_t a = pick(random), b = pick(random);
      if (a > b) std::swap(a, b);
      bool const aIn = probe % 2 == 0, bIn = probe % 3 == 0;
      smart_ptr<const I_Value> low = ULong(a), high = ULong(b);
      ASSERT_EQ(IdsOf(mIndex->FindAsBitSet(Range(aIn, low, high, bIn), kMaxRecID)),
                ModelRange(a, aIn, b, bIn))
          << a << (aIn ? " in " : " out ") << b << (bIn ? " in" : " out");
    }
  }

  static constexpr uint32_t kKeys = 20000;
  static constexpr uint32_t kMaxRecID = 1000000;
  test::IndexVolume mVolume;
  smart_ptr<Index_Unique> mIndex;
  std::map<uint32_t, uint32_t> mModel;
};

TEST_P(UniqueModelTest, RandomChangesMatchTheModel) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<uint32_t> pick(0, kKeys);
  uint32_t nextRecID = 1;
  // Growth, churn, then removal of everything.
  for (int phase = 0; phase < 3; ++phase) {
    int const steps = phase == 0 ? 9000 : 6000;
    for (int step = 0; step < steps; ++step) {
      uint32_t const k = pick(random);
      auto found = mModel.find(k);
      bool const insert = phase == 0 ? step % 4 != 0 : step % 2 == 0;
      if (found == mModel.end() && insert) {
        mIndex->Insert(ULong(k).get(), nextRecID);
        mModel[k] = nextRecID++;
      } else if (found != mModel.end() && !insert) {
        mIndex->Remove(ULong(k).get(), found->second);
        mModel.erase(found);
      }
    }
    Compare(random);
    if (HasFatalFailure()) return;
    mIndex->Close();
    mIndex = test::NewUnique(mVolume.File());
    mIndex->Open();
    Compare(random);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(mIndex->get_DataPageCount(), 8u);
  while (!mModel.empty()) {
    auto it = mModel.begin();
    std::advance(it, static_cast<long>(pick(random) % mModel.size()));
    mIndex->Remove(ULong(it->first).get(), it->second);
    mModel.erase(it);
  }
  Compare(random);
  EXPECT_EQ(mIndex->get_DataPageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, UniqueModelTest,
                         ::testing::Values(ModelRow{false, true, true}, ModelRow{true, true, true},
                                           ModelRow{false, false, false}, ModelRow{true, false, true},
                                           ModelRow{false, true, false}),
                         ModelName);

}  // namespace
}  // namespace tqr
