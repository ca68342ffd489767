// The inner rows of a CorrelatedShape tallied for every outer row at once:
//
//   SELECT ... FROM q WHERE <inner> op <outer> [AND <local> ...]
//
// The rows that pass the local conjuncts are gathered once per run with the
// whole number the owner reads of each (the listed element or the
// aggregate's argument; none for COUNT(*)). For an equality each inner key
// keeps the tally of its rows; for an order comparison the rows are sorted
// by <inner> and each position keeps the tally of the rows before it (< and
// <=) or from it on (> and >=), so that an outer row finds the tally of the
// rows it selects by one search. NULL keys on either side select nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zkernel/sql/predicates/subquery/correlated_shape.h"

namespace tqr::zsql {

class CorrelatedTallies : public CorrelatedRows {
 public:
  // What the owners need of some rows.
  struct Tally {
    int64_t mRows = 0;
    // The rows whose number is not NULL, their exact sum and extremes.
    int64_t mValues = 0;
    __int128 mSum = 0;
    int64_t mLeast = INT64_MAX;
    int64_t mGreatest = INT64_MIN;
    void Take(std::optional<int64_t> value);
  };

 protected:
  CorrelatedTallies();
  ~CorrelatedTallies() override;
  CorrelatedTallies(CorrelatedTallies const&);

  // The tally of the rows that the outer row the outer references now read
  // selects; null where the query must answer. Over no records the outer
  // row is not read.
  Tally const* SelectedTally(uint64_t execution, uint64_t schema);

 private:
  void ForgetRows() override;
  void TakeRecord(uint32_t record) override;
  // Sorts the gathered rows and tallies them, once per gathering.
  void Tally_();
  Tally const& Selected_(int64_t outer);

  std::unordered_map<int64_t, Tally> mTallyOf;
  // Order comparisons: the rows' <inner> and number, then, sorted, the
  // tallies by position (one more than the rows).
  std::vector<std::pair<int64_t, std::optional<int64_t>>> mRows;
  std::vector<Tally> mTallies;
  bool mTallied = false;
  Tally const mNone;
};

}  // namespace tqr::zsql
