#include "zkernel/sql/predicates/subquery/correlated_quantified.h"

#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/subquery/result_row_reader.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

void CorrelatedQuantified::Prepare(Node_QueryExpr& query, Table* table, uint64_t schema,
                                   PredicateKind comparison, bool all) {
  bool const order = comparison == kPred_Less || comparison == kPred_LessEqual ||
                     comparison == kPred_Greater || comparison == kPred_GreaterEqual;
  mComparison = comparison;
  mAll = all;
  KeepShape(order ? ReadCorrelatedShape(query, table, CorrelatedList::kListed) : std::nullopt, table, schema);
}

std::optional<TruthValue> CorrelatedQuantified::Truth(
    uint64_t execution, uint64_t schema, std::function<smart_ptr<I_Value> const&()> const& tested) {
  Tally const* const tally = SelectedTally(execution, schema);
  if (!tally) return std::nullopt;
  TruthValue const otherwise = mAll ? kTruth_True : kTruth_False;
  if (tally->mRows == 0) return otherwise;
  smart_ptr<I_Value> const& value = tested();
  if (!value || value->get_IsNull()) return kTruth_Unknown;
  uint32_t const type = value->get_Type();
  if (!IsWholeNumberType(type)) return std::nullopt;
  __int128 const x = type == kTypeULLong ? static_cast<__int128>(value->get_ULLong())
                                         : static_cast<__int128>(value->get_LLong());
  if (tally->mValues != 0) {
    // ALL meets its hardest value, SOME its easiest: the greatest for > and
    // >= under ALL, the least under SOME, and the other way round for <.
    bool const greater = mComparison == kPred_Greater || mComparison == kPred_GreaterEqual;
    __int128 const v = greater == mAll ? tally->mGreatest : tally->mLeast;
    bool const holds = DecideOrder(mComparison, (x > v) - (x < v));
    if (holds != mAll) return holds ? kTruth_True : kTruth_False;
  }
  return tally->mValues != tally->mRows ? kTruth_Unknown : otherwise;
}

}  // namespace tqr::zsql
