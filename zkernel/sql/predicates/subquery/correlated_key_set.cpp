#include "zkernel/sql/predicates/subquery/correlated_key_set.h"

#include "zkernel/sql/expressions/enode.h"

namespace tqr::zsql {

void CorrelatedKeySet::Prepare(Node_QueryExpr& query, Table* table, uint64_t schema) {
  std::optional<CorrelatedShape> shape = ReadCorrelatedShape(query, table, CorrelatedList::kPresence);
  if (shape && shape->mComparison != kPred_Equal) shape.reset();
  KeepShape(std::move(shape), table, schema);
}

std::optional<bool> CorrelatedKeySet::Matches(uint64_t execution, uint64_t schema) {
  if (!Ready(execution, schema)) return std::nullopt;
  // Over no records the query reads nothing of the outer row.
  if (!mHasRecords) return false;
  // Read even when no key passed: the query may compare it before the
  // conditions that fail.
  bool isNull = false;
  std::optional<int64_t> const key = ReadOuterKey(isNull);
  if (!key) return std::nullopt;
  return !isNull && mKeys.contains(*key);
}

void CorrelatedKeySet::TakeRecord(uint32_t record) {
  int64_t const key = mShape.mInner->get_LLong(record);
  if (!mShape.mInner->get_IsNull()) mKeys.insert(key);
}

}  // namespace tqr::zsql
