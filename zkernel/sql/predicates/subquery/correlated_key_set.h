// The inner keys of an [NOT] EXISTS whose query is a CorrelatedShape
// correlated by an equality:
//
//   EXISTS (SELECT ... FROM q WHERE <inner key> = <outer key> [AND <local> ...])
//
// The keys of q's rows that pass the local conjuncts are gathered once per
// run, and every outer row is answered by one probe instead of a run of the
// query: NULL keys on either side match nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "zkernel/sql/predicates/subquery/correlated_shape.h"

namespace tqr::zsql {

class CorrelatedKeySet final : public CorrelatedRows {
 public:
  // Reads the prepared query's shape over `table`, the one stored table of
  // its FROM, prepared on the schema `schema`. Without the shape nothing is
  // kept and Matches never answers.
  void Prepare(Node_QueryExpr& query, Table* table, uint64_t schema);
  // Whether some inner row matches the outer row the outer references now
  // read; nothing where the query must answer.
  std::optional<bool> Matches(uint64_t execution, uint64_t schema);

 private:
  void ForgetRows() override { mKeys.clear(); }
  void TakeRecord(uint32_t record) override;

  std::unordered_set<int64_t> mKeys;
};

}  // namespace tqr::zsql
