// The nodes the walker makes for the forms over a subquery: a scalar
// subquery as a value, IN, EXISTS and the quantified comparisons.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr::zsql {

class Node_QueryExpr;

smart_ptr<I_ENode> MakeScalarSubquery(smart_ptr<Node_QueryExpr> query);
smart_ptr<I_ENode> MakeArrayByQuery(smart_ptr<Node_QueryExpr> query);
// `left` is the tested row: one value or several.
smart_ptr<I_ENode> CreateInSubqueryPredicate(ArrayOfENodes const& left, smart_ptr<Node_QueryExpr> query,
                                             bool negated);
// The query of a list whose one item is a scalar subquery: x IN ((SELECT ...))
// is x IN (SELECT ...). Null for any other list.
smart_ptr<Node_QueryExpr> QueryOfSoleSubquery(ArrayOfENodes const& items);
smart_ptr<I_ENode> MakeExistsPredicate(smart_ptr<Node_QueryExpr> query);
// The walker's comparison and quantifier codes.
smart_ptr<I_ENode> CreateQuantifiedPredicate(ArrayOfENodes const& left, uint32_t comparison,
                                             uint32_t quantifier, smart_ptr<Node_QueryExpr> query);

}  // namespace tqr::zsql
