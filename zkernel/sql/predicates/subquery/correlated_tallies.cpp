#include "zkernel/sql/predicates/subquery/correlated_tallies.h"

#include <algorithm>

#include "zkernel/sql/expressions/enode.h"

namespace tqr::zsql {

void CorrelatedTallies::Tally::Take(std::optional<int64_t> value) {
  ++mRows;
  if (!value) return;
  ++mValues;
  mSum += *value;
  mLeast = std::min(mLeast, *value);
  mGreatest = std::max(mGreatest, *value);
}

CorrelatedTallies::CorrelatedTallies() = default;
CorrelatedTallies::~CorrelatedTallies() = default;
CorrelatedTallies::CorrelatedTallies(CorrelatedTallies const& other) : CorrelatedRows(other) {}

void CorrelatedTallies::ForgetRows() {
  mTallyOf.clear();
  mRows.clear();
  mTallies.clear();
  mTallied = false;
}

void CorrelatedTallies::TakeRecord(uint32_t record) {
  int64_t const key = mShape.mInner->get_LLong(record);
  if (mShape.mInner->get_IsNull()) return;
  std::optional<int64_t> value;
  if (mShape.mListed) {
    int64_t const read = mShape.mListed->get_LLong(record);
    if (!mShape.mListed->get_IsNull()) value = read;
  }
  if (mShape.mComparison == kPred_Equal)
    mTallyOf[key].Take(value);
  else
    mRows.emplace_back(key, value);
}

void CorrelatedTallies::Tally_() {
  mTallied = true;
  std::ranges::sort(mRows, {}, &std::pair<int64_t, std::optional<int64_t>>::first);
  bool const before = mShape.mComparison == kPred_Less || mShape.mComparison == kPred_LessEqual;
  mTallies.assign(mRows.size() + 1, Tally());
  if (before)
    for (size_t i = 0; i < mRows.size(); ++i) {
      mTallies[i + 1] = mTallies[i];
      mTallies[i + 1].Take(mRows[i].second);
    }
  else
    for (size_t i = mRows.size(); i-- > 0;) {
      mTallies[i] = mTallies[i + 1];
      mTallies[i].Take(mRows[i].second);
    }
}

CorrelatedTallies::Tally const& CorrelatedTallies::Selected_(int64_t outer) {
  if (mShape.mComparison == kPred_Equal) {
    auto const found = mTallyOf.find(outer);
    return found == mTallyOf.end() ? mNone : found->second;
  }
  if (!mTallied) Tally_();
  auto const keyOf = &std::pair<int64_t, std::optional<int64_t>>::first;
  // < and >= split the rows before the first key at or above the outer one,
  // <= and > those before the first key above it.
  bool const atKey = mShape.mComparison == kPred_Less || mShape.mComparison == kPred_GreaterEqual;
  auto const split = atKey ? std::ranges::lower_bound(mRows, outer, {}, keyOf)
                           : std::ranges::upper_bound(mRows, outer, {}, keyOf);
  return mTallies[static_cast<size_t>(split - mRows.begin())];
}

CorrelatedTallies::Tally const* CorrelatedTallies::SelectedTally(uint64_t execution, uint64_t schema) {
  if (!Ready(execution, schema)) return nullptr;
  if (!mHasRecords) return &mNone;
  bool isNull = false;
  std::optional<int64_t> const outer = ReadOuterKey(isNull);
  if (!outer) return nullptr;
  return isNull ? &mNone : &Selected_(*outer);
}

}  // namespace tqr::zsql
