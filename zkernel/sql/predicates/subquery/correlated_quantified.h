// A quantified comparison over CorrelatedTallies:
//
//   x op ALL | SOME | ANY (SELECT <v> FROM q WHERE <inner> op2 <outer> ...)
//
// with op an order comparison. Over the rows the outer row selects, op ALL
// is false when the greatest (for > and >=) or least (< and <=) v fails it,
// SOME and ANY true when the least or greatest passes it; else unknown when
// x or some v is NULL; else ALL true and SOME and ANY false, as over no rows,
// where x is never read. x and v compare as whole numbers, exactly; a tested
// value of another type is left to the query.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "zkernel/sql/predicates/subquery/correlated_tallies.h"

namespace tqr {
class I_Value;
}  // namespace tqr

namespace tqr::zsql {

class CorrelatedQuantified final : public CorrelatedTallies {
 public:
  // As CorrelatedKeySet::Prepare, for `comparison` (kPred_Less to
  // kPred_GreaterEqual, else nothing is answered) and ALL (`all`) or SOME.
  void Prepare(Node_QueryExpr& query, Table* table, uint64_t schema, PredicateKind comparison, bool all);
  // The truth for the outer row the outer references now read, `tested`
  // reading x (only when some inner row is selected); nothing where the
  // query must answer.
  std::optional<TruthValue> Truth(uint64_t execution, uint64_t schema,
                                  std::function<smart_ptr<I_Value> const&()> const& tested);

 private:
  PredicateKind mComparison = kPred_None;
  bool mAll = false;
};

}  // namespace tqr::zsql
