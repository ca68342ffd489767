#include "zkernel/text/formats/value_array_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "zshared/values/numeric/value_numeric.h"

namespace tqr {
namespace {

// Values kept alive by the fixture; the run under test is a vector of raw pointers.
class ValueRun {
 public:
  explicit ValueRun(std::vector<int32_t> const& numbers) {
    for (int32_t n : numbers) {
      mHeld.emplace_back(new Value_long(n));
      mRun.push_back(mHeld.back().get());
    }
  }
  I_Value** first() { return mRun.data(); }
  I_Value** last() { return mRun.data() + mRun.size() - 1; }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> out;
    for (I_Value* v : mRun) out.push_back(v->get_Long());
    return out;
  }
  std::vector<I_Value*> const& Pointers() const { return mRun; }

 private:
  std::vector<smart_ptr<I_Value>> mHeld;
  std::vector<I_Value*> mRun;
};

TEST(QuickSort, OrdersRunsOfEverySizeByMovingThePointers) {
  std::mt19937 random(7);
  for (int size = 1; size <= 40; ++size) {
    std::vector<int32_t> numbers(static_cast<size_t>(size));
    // A narrow range gives repeats.
    for (auto& n : numbers) n = static_cast<int32_t>(random() % 12) - 6;
    ValueRun run(numbers);
    std::vector<I_Value*> before = run.Pointers();
    QuickSort(run.first(), run.last());
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(run.Numbers(), numbers) << "size " << size;
    std::vector<I_Value*> after = run.Pointers();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "size " << size;
  }
}

TEST(QuickSort, SmallRuns) {
  ValueRun one({5});
  QuickSort(one.first(), one.last());
  EXPECT_EQ(one.Numbers(), std::vector<int32_t>{5});
  ValueRun two({9, 1});
  QuickSort(two.first(), two.last());
  EXPECT_EQ(two.Numbers(), (std::vector<int32_t>{1, 9}));
  // A last before the first is no run.
  ValueRun pair({3, 2});
  QuickSort(pair.last(), pair.first());
  EXPECT_EQ(pair.Numbers(), (std::vector<int32_t>{3, 2}));
}

TEST(BinarySearch, FindsAnEqualElementOrGivesZero) {
  ValueRun run({-4, 0, 3, 3, 8, 15, 42});
  struct Case {
    int32_t value;
    std::vector<uint32_t> positions;  // any of them; empty for 0
  };
  std::vector<Case> const cases = {{-4, {1}}, {0, {2}}, {3, {3, 4}}, {8, {5}}, {42, {7}},
                                   {-5, {}},  {1, {}},  {16, {}},    {43, {}}};
  for (auto const& c : cases) {
    Value_long value(c.value);
    uint32_t const found = BinarySearch(run.first(), run.last(), &value);
    if (c.positions.empty())
      EXPECT_EQ(found, 0u) << c.value;
    else
      EXPECT_NE(std::find(c.positions.begin(), c.positions.end(), found), c.positions.end()) << c.value;
  }
  ValueRun one({7});
  Value_long seven(7), eight(8);
  EXPECT_EQ(BinarySearch(one.first(), one.last(), &seven), 1u);
  EXPECT_EQ(BinarySearch(one.first(), one.last(), &eight), 0u);
  EXPECT_EQ(BinarySearch(one.first(), one.last(), nullptr), 0u);
}

}  // namespace
}  // namespace tqr
