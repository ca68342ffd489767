// The inner rows of a correlated x [NOT] IN (SELECT v ...) whose query is a
// CorrelatedShape bounded by one order comparison:
//
//   x IN (SELECT <v> FROM q WHERE <inner> op <outer> [AND <local> ...])
//
// The rows that pass the local conjuncts are gathered once per run, keeping
// for each v the <inner> bound that passes op for most outer keys (the
// least for < and <=, the greatest for > and >=), and the same for the rows
// whose v is NULL and for all rows. An outer row then finds by one probe
// whether the rows it selects are none (false), hold x (true) or a NULL v
// (unknown), as the scan of those rows answers. x and v compare as whole
// numbers, exactly; a tested value of another type is left to the query.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "zkernel/sql/predicates/subquery/correlated_shape.h"

namespace tqr {
class I_Value;
}  // namespace tqr

namespace tqr::zsql {

class CorrelatedInBounds final : public CorrelatedRows {
 public:
  // As CorrelatedKeySet::Prepare, for an order comparison.
  void Prepare(Node_QueryExpr& query, Table* table, uint64_t schema);
  // The truth of IN for the outer row the outer references now read,
  // `tested` reading x (only when some inner row is selected); nothing
  // where the query must answer.
  std::optional<TruthValue> Truth(uint64_t execution, uint64_t schema,
                                  std::function<smart_ptr<I_Value> const&()> const& tested);

 private:
  void ForgetRows() override;
  void TakeRecord(uint32_t record) override;
  // Whether the bound passes the comparison against the outer key.
  bool Passes_(int64_t bound, int64_t outer) const;
  // Keeps the bound of the two that passes for more outer keys.
  void Widen_(int64_t& kept, int64_t bound) const;
  void Widen_(std::optional<int64_t>& kept, int64_t bound) const;

  std::unordered_map<int64_t, int64_t> mBoundOf;
  std::optional<int64_t> mNullBound;
  std::optional<int64_t> mAnyBound;
};

}  // namespace tqr::zsql
