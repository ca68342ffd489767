#include "zkernel/sql/aggregates/accumulators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tqr::zsql {
namespace {

using Finish = bool (*)(PopSampAccumulator const&, double&);
using PairFinish = bool (*)(PairAccumulator const&, double&);

std::optional<double> Finished(std::vector<double> const& values, Finish finish) {
  PopSampAccumulator accumulator;
  for (double value : values)
    if (!accumulator.AddValue(value)) break;
  double result = 0;
  if (!finish(accumulator, result)) return std::nullopt;
  return result;
}

std::optional<double> FinishedPairs(std::vector<std::pair<double, double>> const& pairs, PairFinish finish) {
  PairAccumulator accumulator;
  for (auto [y, x] : pairs) accumulator.Add(y, x);
  double result = 0;
  if (!finish(accumulator, result)) return std::nullopt;
  return result;
}

std::string Text(std::optional<double> value) {
  return value ? std::to_string(*value) : std::string("NULL");
}

TEST(KahanSumTest, CompensatesWhatPlainAdditionLoses) {
  KahanSum sum;
  for (double value : {1e16, 1.0, 1.0, -1e16}) sum.Add(value);
  EXPECT_EQ(sum.mSum, 2.0);
  KahanSum tenths;
  for (int i = 0; i < 10; ++i) tenths.Add(0.1);
  EXPECT_EQ(tenths.mSum, 1.0);
}

TEST(KahanSumTest, AnInfiniteSumStaysInfinite) {
  double const inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> values;
    double sum;  // NaN: the sum is NaN
  };
  std::vector<Case> const cases = {
      {{1e308, 1e308, 1.0}, inf}, {{inf, 1.0, 2.0}, inf},          {{10.0, inf, inf}, inf},
      {{-inf, 5.0}, -inf},        {{-1e308, -1e308, 1e308}, -inf}, {{inf, -inf, 1.0}, std::nan("")},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    KahanSum sum;
    for (double value : c.values) sum.Add(value);
    if (std::isnan(c.sum))
      EXPECT_TRUE(std::isnan(sum.mSum)) << sum.mSum;
    else
      EXPECT_EQ(sum.mSum, c.sum);
  }
}

TEST(SumAccumulatorTest, IntegerOverflowIsReportedNotWrapped) {
  SignedSumAccumulator sum;
  sum.Add(std::numeric_limits<int64_t>::max());
  EXPECT_FALSE(sum.Overflows());
  sum.Add(1);
  EXPECT_TRUE(sum.Overflows());
  SignedSumAccumulator low;
  low.Add(std::numeric_limits<int64_t>::min());
  low.Add(-1);
  EXPECT_TRUE(low.Overflows());
  UnsignedSumAccumulator unsignedSum;
  unsignedSum.Add(std::numeric_limits<uint64_t>::max());
  unsignedSum.Add(1);
  EXPECT_TRUE(unsignedSum.mOverflow);
  SignedSumAccumulator fits;
  fits.Add(std::numeric_limits<int64_t>::max());
  fits.Add(std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(fits.Overflows());
  EXPECT_EQ(fits.mSum, -1);
}

TEST(SumAccumulatorTest, OnlyTheSumMustFitNotAPartialOne) {
  constexpr int64_t kQuarter = int64_t{1} << 62;
  SignedSumAccumulator up;
  for (int64_t value : {kQuarter, kQuarter, -kQuarter}) up.Add(value);
  EXPECT_FALSE(up.Overflows());
  EXPECT_EQ(up.mSum, kQuarter);
  SignedSumAccumulator down;
  for (int64_t value : {std::numeric_limits<int64_t>::min(), int64_t{-1}, int64_t{2}}) down.Add(value);
  EXPECT_FALSE(down.Overflows());
  EXPECT_EQ(down.mSum, std::numeric_limits<int64_t>::min() + 1);
}

TEST(AvgAccumulatorTest, AveragesExactlyInDouble) {
  IntAvgAccumulator ints;
  double average = 0;
  EXPECT_FALSE(ints.Finish(average));
  ints.Add(1);
  ints.Add(2);
  ASSERT_TRUE(ints.Finish(average));
  EXPECT_EQ(average, 1.5);
  // A sum past 64 bits is still exact.
  IntAvgAccumulator big;
  big.Add(std::numeric_limits<int64_t>::max());
  big.Add(std::numeric_limits<int64_t>::max());
  ASSERT_TRUE(big.Finish(average));
  EXPECT_EQ(average, static_cast<double>(std::numeric_limits<int64_t>::max()));
  IntAvgAccumulator negative;
  negative.Add(-3);
  negative.Add(0);
  ASSERT_TRUE(negative.Finish(average));
  EXPECT_EQ(average, -1.5);
}

struct VarianceCase {
  char const* mName;
  std::vector<double> mValues;
  std::optional<double> mVarPop, mVarSamp, mStdDevPop, mStdDevSamp;
};

TEST(PopSampAccumulatorTest, FinishesEachForm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<VarianceCase> const cases = {
      {"empty", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"one value", {5}, 0.0, std::nullopt, 0.0, std::nullopt},
      {"1 to 4", {1, 2, 3, 4}, 1.25, 1.6666666666666667, 1.118033988749895, 1.2909944487358056},
      {"textbook", {2, 4, 4, 4, 5, 5, 7, 9}, 4.0, 32.0 / 7.0, 2.0, std::sqrt(32.0 / 7.0)},
      // Zero spread is 0 at any magnitude, also where the sums are small.
      {"3 and 3", {3, 3}, 0.0, 0.0, 0.0, 0.0},
      {"0 and 0", {0, 0}, 0.0, 0.0, 0.0, 0.0},
      {"quarters", {0.25, 0.25}, 0.0, 0.0, 0.0, 0.0},
      // A spread below the rounding of the sums of squares is zero spread.
      {"lost in rounding", {1000000, 1000000.0001}, 0.0, 0.0, 0.0, 0.0},
      {"infinite value", {1, inf}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"NaN value", {nan, 1, 2}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (VarianceCase const& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(Text(Finished(c.mValues, FinishVarPop)), Text(c.mVarPop));
    EXPECT_EQ(Finished(c.mValues, FinishVarPop), c.mVarPop);
    EXPECT_EQ(Finished(c.mValues, FinishVarSamp), c.mVarSamp);
    EXPECT_EQ(Finished(c.mValues, FinishStdDevPop), c.mStdDevPop);
    EXPECT_EQ(Finished(c.mValues, FinishStdDevSamp), c.mStdDevSamp);
  }
}

TEST(PopSampAccumulatorTest, SmallValuesKeepTheirSpread) {
  // No absolute floor: a spread that is large against the values' own size stays.
  std::optional<double> variance = Finished({1e-7, 2e-7}, FinishVarPop);
  ASSERT_TRUE(variance.has_value());
  EXPECT_NEAR(*variance, 2.5e-15, 1e-27);
  // Sums past the double range give a value that is not finite, not NULL.
  std::optional<double> huge = Finished({1e155, 2e155}, FinishVarPop);
  ASSERT_TRUE(huge.has_value());
  EXPECT_FALSE(std::isfinite(*huge));
}

TEST(IsSignificantTest, IsRelativeAndStrict) {
  EXPECT_FALSE(IsSignificant(1e-12, 1.0));
  EXPECT_TRUE(IsSignificant(2e-12, 1.0));
  EXPECT_FALSE(IsSignificant(1e-6, 1e7));
  EXPECT_TRUE(IsSignificant(1e-20, 1e-9));
  EXPECT_FALSE(IsSignificant(1e-300, 0.0));
  EXPECT_TRUE(IsSignificant(std::numeric_limits<double>::infinity(), 0.0));
  EXPECT_TRUE(IsSignificant(std::numeric_limits<double>::quiet_NaN(), 1.0));
}

struct PairCase {
  char const* mName;
  std::vector<std::pair<double, double>> mPairs;
  PairFinish mFinish;
  std::optional<double> mExpected;
};

TEST(PairAccumulatorTest, FinishesEachAggregate) {
  std::vector<std::pair<double, double>> const doubled = {{1, 2}, {2, 4}, {3, 6}};
  std::vector<std::pair<double, double>> const line = {{2, 1}, {4, 2}, {7, 3}};
  std::vector<std::pair<double, double>> const constantY = {{5, 1}, {5, 2}, {5, 3}};
  std::vector<std::pair<double, double>> const constantX = {{1, 4}, {2, 4}, {3, 4}};
  std::vector<std::pair<double, double>> const single = {{3, 7}};
  std::vector<PairCase> const cases = {
      {"corr doubled", doubled, FinishCorr, 1.0},
      {"covar_pop doubled", doubled, FinishCovarPop, 1.3333333333333333},
      {"covar_samp doubled", doubled, FinishCovarSamp, 2.0},
      {"slope", line, FinishRegrSlope, 2.5},
      {"intercept", line, FinishRegrIntercept, 13.0 / 3.0 - 2.5 * 2.0},
      {"sxx", line, FinishRegrSxx, 2.0},
      {"sxy", line, FinishRegrSxy, 5.0},
      {"avgx", line, FinishRegrAvgX, 2.0},
      {"avgy", line, FinishRegrAvgY, 4.333333333333333},
      // A constant argument has no spread: covariance 0, undefined quotients NULL.
      {"covar_pop constant y", constantY, FinishCovarPop, 0.0},
      {"covar_samp constant y", constantY, FinishCovarSamp, 0.0},
      {"corr constant y", constantY, FinishCorr, std::nullopt},
      {"slope constant y", constantY, FinishRegrSlope, 0.0},
      {"intercept constant y", constantY, FinishRegrIntercept, 5.0},
      {"r2 constant y", constantY, FinishRegrR2, 1.0},
      {"syy constant y", constantY, FinishRegrSyy, 0.0},
      {"slope constant x", constantX, FinishRegrSlope, std::nullopt},
      {"intercept constant x", constantX, FinishRegrIntercept, std::nullopt},
      {"r2 constant x", constantX, FinishRegrR2, std::nullopt},
      {"sxx constant x", constantX, FinishRegrSxx, 0.0},
      {"covar_pop single", single, FinishCovarPop, 0.0},
      {"covar_samp single", single, FinishCovarSamp, std::nullopt},
      {"corr single", single, FinishCorr, std::nullopt},
      {"slope single", single, FinishRegrSlope, std::nullopt},
      {"sxy single", single, FinishRegrSxy, 0.0},
      {"avgx single", single, FinishRegrAvgX, 7.0},
      {"covar_pop empty", {}, FinishCovarPop, std::nullopt},
      {"sxx empty", {}, FinishRegrSxx, std::nullopt},
      {"avgy empty", {}, FinishRegrAvgY, std::nullopt},
  };
  for (PairCase const& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(Text(FinishedPairs(c.mPairs, c.mFinish)), Text(c.mExpected));
    EXPECT_EQ(FinishedPairs(c.mPairs, c.mFinish), c.mExpected);
  }
}

TEST(PairAccumulatorTest, ExchangedArgumentsGiveTheSameCovariance) {
  std::vector<std::pair<double, double>> const pairs = {{1.5, 7}, {2.25, -3}, {9, 4.125}, {0.1, 0.2}};
  std::vector<std::pair<double, double>> swapped;
  for (auto [y, x] : pairs) swapped.emplace_back(x, y);
  EXPECT_EQ(FinishedPairs(pairs, FinishCovarPop), FinishedPairs(swapped, FinishCovarPop));
  EXPECT_EQ(FinishedPairs(pairs, FinishCorr), FinishedPairs(swapped, FinishCorr));
}

}  // namespace
}  // namespace tqr::zsql
