#include "zkernel/sql/predicates/subquery/correlated_aggregate.h"

#include <algorithm>

#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zkernel/sql/expressions/enode.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {

void CorrelatedAggregate::Tally::Take(std::optional<int64_t> value) {
  ++mRows;
  if (!value) return;
  ++mValues;
  mSum += *value;
  mLeast = std::min(mLeast, *value);
  mGreatest = std::max(mGreatest, *value);
}

void CorrelatedAggregate::Prepare(Node_QueryExpr& query, Table* table, uint64_t schema) {
  KeepShape(ReadCorrelatedShape(query, table, CorrelatedList::kAggregate), table, schema);
}

void CorrelatedAggregate::ForgetRows() {
  mTallyOf.clear();
  mRows.clear();
  mTallies.clear();
  mTallied = false;
}

void CorrelatedAggregate::TakeRecord(uint32_t record) {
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

void CorrelatedAggregate::Tally_() {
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

CorrelatedAggregate::Tally const& CorrelatedAggregate::Selected_(int64_t outer) {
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

std::optional<int64_t> CorrelatedAggregate::Result_(Tally const& tally) const {
  switch (mShape.mAggregate) {
    case kAggr_CountStar:
      return tally.mRows;
    case kAggr_Count:
      return tally.mValues;
    default:
      break;
  }
  if (tally.mValues == 0) return std::nullopt;
  if (mShape.mAggregate == kAggr_Min) return tally.mLeast;
  if (mShape.mAggregate == kAggr_Max) return tally.mGreatest;
  if (tally.mSum < INT64_MIN || tally.mSum > INT64_MAX) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return static_cast<int64_t>(tally.mSum);
}

std::optional<std::optional<int64_t>> CorrelatedAggregate::Value(uint64_t execution, uint64_t schema) {
  if (!Ready(execution, schema)) return std::nullopt;
  // Over no records the query reads nothing of the outer row.
  if (!mHasRecords) return Result_(mNone);
  bool isNull = false;
  std::optional<int64_t> const outer = ReadOuterKey(isNull);
  if (!outer) return std::nullopt;
  return Result_(isNull ? mNone : Selected_(*outer));
}

}  // namespace tqr::zsql
