#include "zkernel/sql/predicates/subquery/correlated_in_bounds.h"

#include <algorithm>

#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/subquery/result_row_reader.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

void CorrelatedInBounds::Prepare(Node_QueryExpr& query, Table* table, uint64_t schema) {
  std::optional<CorrelatedShape> shape = ReadCorrelatedShape(query, table, CorrelatedList::kListed);
  if (shape && shape->mComparison == kPred_Equal) shape.reset();
  KeepShape(std::move(shape), table, schema);
}

bool CorrelatedInBounds::Passes_(int64_t bound, int64_t outer) const {
  return DecideOrder(mShape.mComparison, (bound > outer) - (bound < outer));
}

void CorrelatedInBounds::Widen_(int64_t& kept, int64_t bound) const {
  bool const least = mShape.mComparison == kPred_Less || mShape.mComparison == kPred_LessEqual;
  kept = least ? std::min(kept, bound) : std::max(kept, bound);
}

void CorrelatedInBounds::Widen_(std::optional<int64_t>& kept, int64_t bound) const {
  if (kept)
    Widen_(*kept, bound);
  else
    kept = bound;
}

std::optional<TruthValue> CorrelatedInBounds::Truth(
    uint64_t execution, uint64_t schema, std::function<smart_ptr<I_Value> const&()> const& tested) {
  if (!Ready(execution, schema)) return std::nullopt;
  // Over no rows IN is false, even for a NULL x, which is then never read.
  if (!mHasRecords) return kTruth_False;
  bool isNull = false;
  std::optional<int64_t> const outer = ReadOuterKey(isNull);
  if (!outer) return std::nullopt;
  if (isNull || !mAnyBound || !Passes_(*mAnyBound, *outer)) return kTruth_False;
  smart_ptr<I_Value> const& value = tested();
  if (!value || value->get_IsNull()) return kTruth_Unknown;
  uint32_t const type = value->get_Type();
  if (!IsWholeNumberType(type)) return std::nullopt;
  bool const fits = type != kTypeULLong || value->get_ULLong() <= static_cast<uint64_t>(INT64_MAX);
  if (fits) {
    auto const found = mBoundOf.find(value->get_LLong());
    if (found != mBoundOf.end() && Passes_(found->second, *outer)) return kTruth_True;
  }
  return mNullBound && Passes_(*mNullBound, *outer) ? kTruth_Unknown : kTruth_False;
}

void CorrelatedInBounds::ForgetRows() {
  mBoundOf.clear();
  mNullBound.reset();
  mAnyBound.reset();
}

void CorrelatedInBounds::TakeRecord(uint32_t record) {
  int64_t const bound = mShape.mInner->get_LLong(record);
  if (mShape.mInner->get_IsNull()) return;
  int64_t const listed = mShape.mListed->get_LLong(record);
  if (mShape.mListed->get_IsNull()) {
    Widen_(mNullBound, bound);
  } else {
    auto const [entry, added] = mBoundOf.try_emplace(listed, bound);
    if (!added) Widen_(entry->second, bound);
  }
  Widen_(mAnyBound, bound);
}

}  // namespace tqr::zsql
