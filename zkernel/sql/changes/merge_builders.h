// The builders the walker's MERGE rule calls: the statement over its target,
// its source (a table or view by name, or a subquery) and the join clause of
// its ON, and the action of each WHEN clause.
#pragma once

#include <string>
#include <vector>

#include "zkernel/sql/changes/insert_builders.h"
#include "zkernel/sql/changes/merge_actions.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/statements/i_sql_node.h"
#include "zkernel/sql/tables/node_join_spec.h"

namespace tqr::zsql {

// Single-word names for the walker's rule signatures.
using MergeActionPtr = smart_ptr<Node_Merge_Action>;
using MergeActions = std::vector<MergeActionPtr>;

// `query` null: the source is the table or view `source`.
smart_ptr<I_SqlNode> CreateNode_Merge(std::string const& target, std::string const& targetAlias,
                                      std::string const& source, smart_ptr<Node_QueryExpr> query,
                                      std::string const& sourceAlias, smart_ptr<Node_JoinSpec> on,
                                      MergeActions const& actions);
// `kind`: 1 WHEN MATCHED, 3 WHEN NOT MATCHED BY SOURCE.
MergeActionPtr CreateNode_MergeDelete(int32_t kind);
MergeActionPtr CreateNode_MergeUpdate(int32_t kind, smart_ptr<ArrayOfENodes> targets,
                                      smart_ptr<ArrayOfENodes> values);
// WHEN NOT MATCHED THEN INSERT: the columns (empty: every field) and one
// row, or DEFAULT VALUES when `row` is null.
MergeActionPtr CreateNode_MergeInsert(smart_ptr<ArrayOfENodes> columns, smart_ptr<ArrayOfENodes> row);

}  // namespace tqr::zsql
