// The running records of the aggregates and their finishing rules, shared by
// the grouped aggregates and the window functions: each record is cleared
// (value-initialised), fed one value or pair at a time, then finished once.
//
// The arithmetic is fixed so that a group and a frame over the same values
// give bit-identical doubles: floating sums are compensated (Kahan) in the
// order written below, the sources compile without fused multiply-add, and
// nothing here is reordered or merged across records.
//
// Dispersions (variance, covariance, the regression sums) come from one-pass
// sums, so a difference of sums is only as good as the rounding of its
// operands: a difference within 1e-12 of the scale of its operands
// (IsSignificant) is zero spread and gives 0; NULL is kept for a result that
// is undefined (too few values, or a division by a zero spread).
#pragma once

#include <cmath>
#include <cstdint>

namespace tqr::zsql {

// A compensated sum: Add does y = v - c; t = s + y; c = (t - s) - y; s = t.
// Once the sum is infinite or NaN, c is 0: (t - s) - y would be NaN there,
// and every later sum with it, so that infinity plus 1 gave NaN.
struct KahanSum {
  double mSum = 0;
  double mCompensation = 0;
  // Inline: a column scan adds a value per row.
  void Add(double value) {
    const double y = value - mCompensation;
    const double t = mSum + y;
    mCompensation = std::isfinite(t) ? (t - mSum) - y : 0;
    mSum = t;
  }
};

// Whether `difference` stands above the rounding noise of sums of the size
// `scale`: true for a non-finite difference, else |difference| > 1e-12 ×
// |scale| (strict). A zero scale makes every finite difference noise.
bool IsSignificant(double difference, double scale);

// ---- SUM and AVG

// Signed integer sum: an overflow of 64 bits is an error, not a wrap. The
// sum runs in 128 bits, so that only the sum, not a partial one, must fit:
// the rows' order (2^62 + 2^62 - 2^62) decides nothing.
struct SignedSumAccumulator {
  bool mHasValue = false;
  __int128 mSum = 0;
  void Add(int64_t value) {
    mHasValue = true;
    mSum += value;
  }
  bool Overflows() const { return mSum < INT64_MIN || mSum > INT64_MAX; }
};

struct UnsignedSumAccumulator {
  bool mHasValue = false;
  bool mOverflow = false;
  uint64_t mSum = 0;
  void Add(uint64_t value) {
    mHasValue = true;
    if (__builtin_add_overflow(mSum, value, &mSum)) mOverflow = true;
  }
};

// A sum of amounts of money, exact on their ten-thousandths; 128 bits, so
// that only the sum, not a partial one, must fit the amounts' range.
struct AmountSumAccumulator {
  bool mHasValue = false;
  __int128 mSum = 0;
  void Add(int64_t amount) {
    mHasValue = true;
    mSum += amount;
  }
};

struct FloatSumAccumulator {
  bool mHasValue = false;
  KahanSum mSum;
  void Add(double value) {
    mHasValue = true;
    mSum.Add(value);
  }
};

// The average of integers: the sum is exact (128 bits), the division is in
// double.
struct IntAvgAccumulator {
  uint64_t mCount = 0;
  __int128 mSum = 0;
  void Add(int64_t value);
  void AddUnsigned(uint64_t value);
  bool Finish(double& average) const;
};

// The average of amounts of money, exact on their ten-thousandths and
// rounded half away from zero, as a money value rounds a real.
struct AmountAvgAccumulator {
  uint64_t mCount = 0;
  __int128 mSum = 0;
  void Add(int64_t amount) {
    ++mCount;
    mSum += amount;
  }
  // False for an empty record (the result is NULL).
  bool Finish(int64_t& average) const;
};

// The average of doubles.
struct AvgAccumulator {
  uint64_t mCount = 0;
  KahanSum mSum;
  void Add(double value) {
    ++mCount;
    mSum.Add(value);
  }
  // False for an empty record (the result is NULL).
  bool Finish(double& average) const;
};

// ---- VAR_POP, VAR_SAMP, STDDEV_POP, STDDEV_SAMP

struct PopSampAccumulator {
  uint64_t mCount = 0;
  KahanSum mSum;
  KahanSum mSumOfSquares;
  bool mNonFinite = false;
  // False for an infinite or NaN value, which makes every result NULL.
  bool AddValue(double value);
};

// Each answers false for a NULL result and leaves `value` alone then.
bool FinishVarPop(PopSampAccumulator const& accumulator, double& value);
bool FinishVarSamp(PopSampAccumulator const& accumulator, double& value);
bool FinishStdDevPop(PopSampAccumulator const& accumulator, double& value);
bool FinishStdDevSamp(PopSampAccumulator const& accumulator, double& value);

// ---- pairs: y is the first argument, x the second

struct PairAccumulator {
  uint64_t mCount = 0;
  KahanSum mSumY;
  KahanSum mSumX;
  KahanSum mSumXY;
  KahanSum mSumXX;
  KahanSum mSumYY;
  // Only complete pairs are added: the caller skips a pair with a NULL.
  void Add(double y, double x);
};

// Each answers false for a NULL result.
bool FinishCovarPop(PairAccumulator const& accumulator, double& value);
bool FinishCovarSamp(PairAccumulator const& accumulator, double& value);
bool FinishCorr(PairAccumulator const& accumulator, double& value);
bool FinishRegrAvgX(PairAccumulator const& accumulator, double& value);
bool FinishRegrAvgY(PairAccumulator const& accumulator, double& value);
bool FinishRegrSlope(PairAccumulator const& accumulator, double& value);
bool FinishRegrIntercept(PairAccumulator const& accumulator, double& value);
bool FinishRegrR2(PairAccumulator const& accumulator, double& value);
bool FinishRegrSxx(PairAccumulator const& accumulator, double& value);
bool FinishRegrSyy(PairAccumulator const& accumulator, double& value);
bool FinishRegrSxy(PairAccumulator const& accumulator, double& value);

}  // namespace tqr::zsql
