// A scalar subquery that is one aggregate over CorrelatedTallies:
//
//   (SELECT COUNT(*) | COUNT(v) | SUM(v) | MIN(v) | MAX(v)
//    FROM q WHERE <inner> op <outer> [AND <local> ...])
//
// The answer is the query's: COUNT over no rows 0, the others NULL over no
// value; a sum adds exactly and fails with ERR_NUMERIC_VALUE_OUT_OF_RANGE
// where its total leaves the signed 64-bit range, whatever its order of
// addition.
#pragma once

#include <cstdint>
#include <optional>

#include "zkernel/sql/predicates/subquery/correlated_tallies.h"

namespace tqr::zsql {

class CorrelatedAggregate final : public CorrelatedTallies {
 public:
  // As CorrelatedKeySet::Prepare, for a query that is one aggregate.
  void Prepare(Node_QueryExpr& query, Table* table, uint64_t schema);
  // The aggregate over the rows that the outer row the outer references now
  // read selects: a number, or nothing inside for NULL; nothing at all where
  // the query must answer.
  std::optional<std::optional<int64_t>> Value(uint64_t execution, uint64_t schema);
};

}  // namespace tqr::zsql
