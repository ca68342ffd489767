// The inner rows of a scalar subquery that is one aggregate over a
// CorrelatedShape:
//
//   (SELECT COUNT(*) | COUNT(v) | SUM(v) | MIN(v) | MAX(v)
//    FROM q WHERE <inner> op <outer> [AND <local> ...])
//
// The rows that pass the local conjuncts are gathered once per run. For an
// equality each inner key keeps the tally of its rows; for an order
// comparison the rows are sorted by <inner> and each position keeps the
// tally of the rows before it (< and <=) or from it on (> and >=), so that
// an outer row finds the tally of the rows it selects by one search.
//
// The answer is the query's: COUNT over no rows 0, the others NULL over no
// value; NULL keys on either side select nothing; a sum adds exactly and
// fails with ERR_NUMERIC_VALUE_OUT_OF_RANGE where its total leaves the
// signed 64-bit range, whatever its order of addition.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/sql/predicates/subquery/correlated_shape.h"

namespace tqr::zsql {

class CorrelatedAggregate final : public CorrelatedRows {
 public:
  // As CorrelatedKeySet::Prepare, for a query that is one aggregate.
  void Prepare(Node_QueryExpr& query, Table* table, uint64_t schema);
  // The aggregate over the rows that the outer row the outer references now
  // read selects: a number, or nothing inside for NULL; nothing at all where
  // the query must answer.
  std::optional<std::optional<int64_t>> Value(uint64_t execution, uint64_t schema);

 private:
  // What the aggregate needs of some rows.
  struct Tally {
    int64_t mRows = 0;
    int64_t mValues = 0;
    __int128 mSum = 0;
    int64_t mLeast = INT64_MAX;
    int64_t mGreatest = INT64_MIN;
    void Take(std::optional<int64_t> value);
  };

  void ForgetRows() override;
  void TakeRecord(uint32_t record) override;
  // Sorts the gathered rows and tallies them, once per gathering.
  void Tally_();
  Tally const& Selected_(int64_t outer);
  std::optional<int64_t> Result_(Tally const& tally) const;

  std::unordered_map<int64_t, Tally> mTallyOf;
  // Order comparisons: the rows' <inner> and value, then, sorted, the
  // tallies by position (one more than the rows).
  std::vector<std::pair<int64_t, std::optional<int64_t>>> mRows;
  std::vector<Tally> mTallies;
  bool mTallied = false;
  Tally const mNone;
};

}  // namespace tqr::zsql
