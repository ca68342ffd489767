// The builders the tree walker calls for the table-definition statements:
// each takes over what the walker collected (names, flags, the lists of
// column definitions, constraints and actions) and returns the finished
// node. Two of them rewrite a statement: CREATE [UNIQUE] INDEX becomes ALTER
// TABLE ... ADD CONSTRAINT with the one constraint named as the index, and
// DROP INDEX i ON t becomes ALTER TABLE t DROP INDEX i. They check nothing:
// the nodes do when they are prepared and run.
#pragma once

#include <cstdint>

#include "zkernel/sql/definitions/alter_table.h"
#include "zkernel/sql/definitions/create_table.h"
#include "zkernel/sql/definitions/field_definition.h"
#include "zkernel/sql/definitions/key_constraints.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

smart_ptr<IndexColumn_List> CreateIndexColumn_List();

}  // namespace tqr

namespace tqr::zsql {

using FieldDefPtr = smart_ptr<Node_FieldDef>;
using FieldDefListPtr = smart_ptr<FieldDefList>;
using ConstraintPtr = smart_ptr<Node_Tbl_Constraint>;
using ConstraintListPtr = smart_ptr<ConstraintList>;
using AlterActionPtr = smart_ptr<Node_AlterAction>;
using AlterActionListPtr = smart_ptr<AlterActionList>;
using IndexColumnsPtr = smart_ptr<IndexColumn_List>;

FieldDefListPtr NewFieldDefList();
ConstraintListPtr NewConstraintList();
AlterActionListPtr NewAlterActionList();

smart_ptr<I_SqlNode> CreateNode_TabledDef(String name, int32_t location, bool onRam, bool system,
                                          FieldDefListPtr fields, ConstraintListPtr constraints,
                                          int32_t onCommit, bool ifNotExists, bool orReplace);

FieldDefPtr CreateNode_FieldDef(String name, smart_ptr<ENode_TypeDef> type);

// The one column of a column option's constraint, with no key length.
IndexColumnsPtr OneColumnOf(Node_FieldDef const& field);

// `level` is the table-level mark: 1 for a primary key, for a constraint
// written as a table element; 0 for a column's UNIQUE and INDEXED.
ConstraintPtr CreateNode_Tbl_Constraint_Index(String name, IndexColumnsPtr columns, int32_t style,
                                              int32_t level);
ConstraintPtr CreateNode_Tbl_Constraint_Unique(String name, IndexColumnsPtr columns, int32_t style,
                                               int32_t level);
ConstraintPtr CreateNode_Tbl_Constraint_Primary(String name, IndexColumnsPtr columns, int32_t style,
                                                int32_t level);

smart_ptr<I_SqlNode> CreateNode_AlterTable(AlterActionListPtr actions, String tableName);
AlterActionPtr CreateNode_Alter_AddConstraints(ConstraintListPtr constraints);
AlterActionPtr CreateNode_Alter_DropIndex(String indexName);

// CREATE [UNIQUE] INDEX index ON table (columns): the index name is copied,
// the caller keeps its own.
smart_ptr<I_SqlNode> CreateIndexAsAlterTable(bool unique, String const& indexName, String tableName,
                                             IndexColumnsPtr columns, int32_t style);

}  // namespace tqr::zsql
