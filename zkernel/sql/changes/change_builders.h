// The builders the walker's UPDATE, DELETE and TRUNCATE rules call, and the
// pieces of a SET list: a target column with an optional element index, and
// a value that reads the row being inserted (VALUE(name) of an upsert).
#pragma once

#include <string>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/changes/insert_builders.h"
#include "zkernel/sql/statements/i_sql_node.h"

namespace tqr::zsql {

// A SET target: the column, with `index` (may be null) as its element.
smart_ptr<I_ENode> CreateNode_UpdateTarget(std::string const& column, smart_ptr<I_ENode> index);
smart_ptr<I_ENode> CreateNode_UpsertValue(std::string const& column);

smart_ptr<I_SqlNode> CreateNode_Update(std::string const& target, smart_ptr<ArrayOfENodes> targets,
                                       smart_ptr<ArrayOfENodes> values, smart_ptr<I_ENode> where);
// Without a condition every record goes (Node_Delete).
smart_ptr<I_SqlNode> CreateNode_Delete(std::string const& target, smart_ptr<I_ENode> where);
smart_ptr<I_SqlNode> CreateNode_Truncate(std::string const& target);
// INSERT ... ON DUPLICATE KEY UPDATE targets = values.
InsertPtr CreateNode_Upsert(std::string const& target, InsertActionPtr action,
                            smart_ptr<ArrayOfENodes> targets, smart_ptr<ArrayOfENodes> values);

}  // namespace tqr::zsql
