#include "zkernel/sql/aggregates/accumulators.h"

#include <cmath>

namespace tqr::zsql {
namespace {

constexpr double kNoise = 1e-12;

// The spread of values about their mean from one-pass sums: Σv² − (Σv)²/n,
// 0 when that is rounding noise of Σv². One finite value has none, also where
// its square passes the double range and the formula would give inf − inf.
double CenteredSquares(KahanSum const& squares, KahanSum const& sum, double n) {
  if (n == 1 && std::isfinite(sum.mSum)) return 0;
  const double d = squares.mSum - (sum.mSum * sum.mSum) / n;
  if (!IsSignificant(d, squares.mSum)) return 0;
  return d < 0 ? 0 : d;
}

// Σyx − Σy·Σx/n, 0 when that is rounding noise of its operands; 0 for one
// finite pair, as for one value above.
double CenteredProducts(PairAccumulator const& a, double n) {
  if (n == 1 && std::isfinite(a.mSumY.mSum) && std::isfinite(a.mSumX.mSum)) return 0;
  const double product = (a.mSumY.mSum * a.mSumX.mSum) / n;
  const double d = a.mSumXY.mSum - product;
  if (!IsSignificant(d, std::fmax(std::fabs(a.mSumXY.mSum), std::fabs(product)))) return 0;
  return d;
}

double CountOf(uint64_t count) {
  return static_cast<double>(count);
}

}  // namespace

bool IsSignificant(double difference, double scale) {
  if (!std::isfinite(difference)) return true;
  if (scale == 0) return false;
  return std::fabs(difference) > kNoise * std::fabs(scale);
}

void IntAvgAccumulator::Add(int64_t value) {
  ++mCount;
  mSum += value;
}

void IntAvgAccumulator::AddUnsigned(uint64_t value) {
  ++mCount;
  mSum += static_cast<__int128>(value);
}

bool IntAvgAccumulator::Finish(double& average) const {
  if (mCount == 0) return false;
  // A sum that a double holds exactly is divided once, so that the average
  // is the double nearest the true one, as over the same numbers as doubles:
  // the quotient plus the remainder's share rounds twice (1 + 4 / 6 is
  // 1.6666666666666665, 10 / 6 is 1.6666666666666667).
  constexpr __int128 kExactInDouble = __int128{1} << 53;
  if (mSum >= -kExactInDouble && mSum <= kExactInDouble) {
    average = static_cast<double>(mSum) / CountOf(mCount);
    return true;
  }
  // Past that the quotient and remainder keep what the sum's conversion to
  // a double would lose.
  const auto count = static_cast<__int128>(mCount);
  const __int128 quotient = mSum / count;
  const __int128 remainder = mSum % count;
  average = static_cast<double>(quotient) + static_cast<double>(remainder) / CountOf(mCount);
  return true;
}

bool AmountAvgAccumulator::Finish(int64_t& average) const {
  if (mCount == 0) return false;
  const auto count = static_cast<__int128>(mCount);
  const __int128 remainder = mSum % count;
  __int128 quotient = mSum / count;
  if (2 * (remainder < 0 ? -remainder : remainder) >= count) quotient += mSum < 0 ? -1 : 1;
  // Between the smallest amount and the largest, as every amount added is.
  average = static_cast<int64_t>(quotient);
  return true;
}

bool AvgAccumulator::Finish(double& average) const {
  if (mCount == 0) return false;
  average = mSum.mSum / CountOf(mCount);
  return true;
}

bool PopSampAccumulator::AddValue(double value) {
  if (!std::isfinite(value)) {
    mNonFinite = true;
    return false;
  }
  mSum.Add(value);
  mSumOfSquares.Add(value * value);
  ++mCount;
  return true;
}

namespace {

bool FinishVariance(PopSampAccumulator const& a, bool sample, bool root, double& value) {
  if (a.mNonFinite) return false;
  if (a.mCount == 0 || (sample && a.mCount < 2)) return false;
  const double n = CountOf(a.mCount);
  const double d = CenteredSquares(a.mSumOfSquares, a.mSum, n);
  const double v = d / (sample ? n - 1.0 : n);
  value = root ? std::sqrt(v) : v;
  return true;
}

}  // namespace

bool FinishVarPop(PopSampAccumulator const& accumulator, double& value) {
  return FinishVariance(accumulator, false, false, value);
}

bool FinishVarSamp(PopSampAccumulator const& accumulator, double& value) {
  return FinishVariance(accumulator, true, false, value);
}

bool FinishStdDevPop(PopSampAccumulator const& accumulator, double& value) {
  return FinishVariance(accumulator, false, true, value);
}

bool FinishStdDevSamp(PopSampAccumulator const& accumulator, double& value) {
  return FinishVariance(accumulator, true, true, value);
}

void PairAccumulator::Add(double y, double x) {
  ++mCount;
  mSumY.Add(y);
  mSumX.Add(x);
  mSumXY.Add(y * x);
  mSumXX.Add(x * x);
  mSumYY.Add(y * y);
}

bool FinishCovarPop(PairAccumulator const& a, double& value) {
  if (a.mCount == 0) return false;
  const double n = CountOf(a.mCount);
  value = CenteredProducts(a, n) / n;
  return true;
}

bool FinishCovarSamp(PairAccumulator const& a, double& value) {
  if (a.mCount < 2) return false;
  const double n = CountOf(a.mCount);
  value = CenteredProducts(a, n) / (n - 1.0);
  return true;
}

bool FinishCorr(PairAccumulator const& a, double& value) {
  if (a.mCount == 0) return false;
  const double n = CountOf(a.mCount);
  const double sxx = CenteredSquares(a.mSumXX, a.mSumX, n);
  const double syy = CenteredSquares(a.mSumYY, a.mSumY, n);
  // A constant argument has no correlation: the quotient is undefined.
  if (sxx == 0 || syy == 0) return false;
  const double r = CenteredProducts(a, n) / std::sqrt(sxx * syy);
  value = std::fabs(r) > 1 ? std::copysign(1.0, r) : r;
  return true;
}

bool FinishRegrAvgX(PairAccumulator const& a, double& value) {
  if (a.mCount == 0) return false;
  value = a.mSumX.mSum / CountOf(a.mCount);
  return true;
}

bool FinishRegrAvgY(PairAccumulator const& a, double& value) {
  if (a.mCount == 0) return false;
  value = a.mSumY.mSum / CountOf(a.mCount);
  return true;
}

bool FinishRegrSlope(PairAccumulator const& a, double& value) {
  if (a.mCount == 0) return false;
  const double n = CountOf(a.mCount);
  const double sxx = CenteredSquares(a.mSumXX, a.mSumX, n);
  // A constant x leaves the slope undefined.
  if (sxx == 0) return false;
  value = CenteredProducts(a, n) / sxx;
  return true;
}

bool FinishRegrIntercept(PairAccumulator const& a, double& value) {
  double slope = 0;
  if (!FinishRegrSlope(a, slope)) return false;
  const double n = CountOf(a.mCount);
  value = a.mSumY.mSum / n - slope * (a.mSumX.mSum / n);
  return true;
}

bool FinishRegrR2(PairAccumulator const& a, double& value) {
  if (a.mCount == 0) return false;
  const double n = CountOf(a.mCount);
  const double sxx = CenteredSquares(a.mSumXX, a.mSumX, n);
  if (sxx == 0) return false;
  const double syy = CenteredSquares(a.mSumYY, a.mSumY, n);
  // A constant y is fitted exactly by the horizontal line.
  if (syy == 0) {
    value = 1.0;
    return true;
  }
  const double sxy = CenteredProducts(a, n);
  const double r2 = (sxy * sxy) / (sxx * syy);
  value = r2 > 1 ? 1.0 : r2;
  return true;
}

bool FinishRegrSxx(PairAccumulator const& a, double& value) {
  if (a.mCount == 0) return false;
  value = CenteredSquares(a.mSumXX, a.mSumX, CountOf(a.mCount));
  return true;
}

bool FinishRegrSyy(PairAccumulator const& a, double& value) {
  if (a.mCount == 0) return false;
  value = CenteredSquares(a.mSumYY, a.mSumY, CountOf(a.mCount));
  return true;
}

bool FinishRegrSxy(PairAccumulator const& a, double& value) {
  if (a.mCount == 0) return false;
  value = CenteredProducts(a, CountOf(a.mCount));
  return true;
}

}  // namespace tqr::zsql
