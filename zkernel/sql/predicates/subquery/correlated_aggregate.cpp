#include "zkernel/sql/predicates/subquery/correlated_aggregate.h"

#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {

void CorrelatedAggregate::Prepare(Node_QueryExpr& query, Table* table, uint64_t schema) {
  KeepShape(ReadCorrelatedShape(query, table, CorrelatedList::kAggregate), table, schema);
}

std::optional<std::optional<int64_t>> CorrelatedAggregate::Value(uint64_t execution, uint64_t schema) {
  Tally const* const tally = SelectedTally(execution, schema);
  if (!tally) return std::nullopt;
  switch (mShape.mAggregate) {
    case kAggr_CountStar:
      return tally->mRows;
    case kAggr_Count:
      return tally->mValues;
    default:
      break;
  }
  if (tally->mValues == 0) return std::optional<int64_t>();
  if (mShape.mAggregate == kAggr_Min) return tally->mLeast;
  if (mShape.mAggregate == kAggr_Max) return tally->mGreatest;
  if (tally->mSum < INT64_MIN || tally->mSum > INT64_MAX) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return static_cast<int64_t>(tally->mSum);
}

}  // namespace tqr::zsql
