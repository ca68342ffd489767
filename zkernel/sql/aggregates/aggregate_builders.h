// The builders the walker's rules call for aggregate calls and for the
// grouping clauses of a table expression. Texts are the walker's UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/queries/order_by.h"
#include "zkernel/sql/tables/node_table_expr.h"

namespace tqr::zsql {

// What the call wrote beside its arguments.
struct AggregateCallParts {
  bool mDistinct = false;
  // The call's place in the statement text, "start:end".
  std::string mSourceSpan;
  smart_ptr<OrderByList> mOrderBy;
  // GROUP_CONCAT: the separator (',' unless written) and MAX_LENGTH (0: none).
  std::string mSeparator = ",";
  uint32_t mMaxLength = 0;
};

// The creators by kind code (AggregateKind). Each makes no node for a kind
// that is not its own.
// The one-argument kinds but GROUP_CONCAT, and COUNT(*) (its argument is dropped).
smart_ptr<I_ENode> CreateENode_AgrFunc(int32_t kind, bool all, smart_ptr<I_ENode> argument, String text);
smart_ptr<I_ENode> CreateENode_AgrFunc_FirstLast(int32_t kind, String text, smart_ptr<I_ENode> argument,
                                                 smart_ptr<OrderByList> orderBy);
// CORR, COVAR_ and REGR_, the arguments in the order written.
smart_ptr<I_ENode> CreateENode_AgrFunc_TwoArgs(int32_t kind, smart_ptr<I_ENode> first,
                                               smart_ptr<I_ENode> second, String text);
smart_ptr<I_ENode> CreateENode_AgrFunc_Grouping(smart_ptr<ArrayOfENodes> arguments, String text);

// The node of a standard aggregate named by its keyword (lower case:
// "count", "sum", "regr_slope", "group_concat" ...) over its arguments.
smart_ptr<I_ENode> MakeAggregateCall(std::string const& keyword, ArrayOfENodes const& arguments,
                                     AggregateCallParts const& parts);
smart_ptr<I_ENode> MakeCountStar(std::string const& sourceSpan);
// GROUPING over the column references as written.
smart_ptr<I_ENode> MakeGroupingCall(smart_ptr<ArrayOfENodes> columns);

// A table expression with GROUP BY keys (may be null), WITH ROLLUP and HAVING (may be null).
smart_ptr<Node_TableExpr> CreateNode_TableExprGrouped(smart_ptr<TableRefArray> from, smart_ptr<I_ENode> where,
                                                      bool fromDistinct, smart_ptr<ArrayOfENodes> groupBy,
                                                      bool rollup, smart_ptr<I_ENode> having);

}  // namespace tqr::zsql
