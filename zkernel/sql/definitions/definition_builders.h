// The builders the tree walker calls for the table-definition statements:
// each takes over what the walker collected (names, flags, the lists of
// column definitions, constraints and actions) and returns the finished
// node. Two of them rewrite a statement: CREATE [UNIQUE] INDEX becomes ALTER
// TABLE ... ADD CONSTRAINT with the one constraint named as the index, and
// DROP INDEX i ON t becomes ALTER TABLE t DROP INDEX i. They check nothing:
// the nodes do when they are prepared and run.
#pragma once

#include <cstdint>

#include "zkernel/sql/definitions/alter_columns.h"
#include "zkernel/sql/definitions/alter_table.h"
#include "zkernel/sql/definitions/check_constraint.h"
#include "zkernel/sql/definitions/create_table.h"
#include "zkernel/sql/definitions/create_table_from_select.h"
#include "zkernel/sql/definitions/drop_table.h"
#include "zkernel/sql/definitions/field_definition.h"
#include "zkernel/sql/definitions/fts_index.h"
#include "zkernel/sql/definitions/key_constraints.h"
#include "zkernel/sql/definitions/reference_constraint.h"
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
using ReferencesPtr = smart_ptr<Node_Fld_References_Clause>;

FieldDefListPtr NewFieldDefList();
ConstraintListPtr NewConstraintList();
AlterActionListPtr NewAlterActionList();

smart_ptr<I_SqlNode> CreateNode_TabledDef(String name, int32_t location, bool onRam, bool system,
                                          FieldDefListPtr fields, ConstraintListPtr constraints,
                                          int32_t onCommit, bool ifNotExists, bool orReplace);

// CREATE TABLE name AS query.
smart_ptr<I_SqlNode> CreateNode_TabledDef_FromSelect(String name, int32_t location, bool onRam,
                                                     bool ifNotExists, smart_ptr<I_SqlNode> query);

FieldDefPtr CreateNode_FieldDef(String name, smart_ptr<ENode_TypeDef> type);
// DEFAULT METHOD('text'): the default is the formula's text.
smart_ptr<I_ENode> CreateMethodDefault(String text);

// The one column of a column option's constraint, with no key length.
IndexColumnsPtr OneColumnOf(Node_FieldDef const& field);

// `level` is the table-level mark: 1 for a primary key, 0 for the others,
// however written, so that CREATE INDEX i ON t (a) and ALTER TABLE t ADD
// CONSTRAINT i INDEX (a) are one statement.
ConstraintPtr CreateNode_Tbl_Constraint_Index(String name, IndexColumnsPtr columns, int32_t style,
                                              int32_t level);
ConstraintPtr CreateNode_Tbl_Constraint_Unique(String name, IndexColumnsPtr columns, int32_t style,
                                               int32_t level);
ConstraintPtr CreateNode_Tbl_Constraint_Primary(String name, IndexColumnsPtr columns, int32_t style,
                                                int32_t level);

// REFERENCES table [(columns)]: `match` 1 FULL (or none), 0 PARTIAL; the
// actions are the EOnUpdate / EOnDeletion codes, 0 when not given.
smart_ptr<Node_Fld_References_Clause> CreateNode_Fld_References(String table,
                                                                smart_ptr<ColumnName_List> columns,
                                                                int32_t match, int32_t onUpdate,
                                                                int32_t onDelete);
// FOREIGN KEY (columns) REFERENCES ..., or a column's REFERENCES when
// `columns` is null (then the column is `column`).
ConstraintPtr CreateNode_Tbl_Constraint_Reference(String name, smart_ptr<ColumnName_List> columns,
                                                  String const& column,
                                                  smart_ptr<Node_Fld_References_Clause> references,
                                                  int32_t level);
ConstraintPtr CreateNode_Tbl_Constraint_Check(String name, smart_ptr<I_ENode> condition, String text);

// `behaviour` 0 CASCADE (or none written), 1 RESTRICT.
smart_ptr<I_SqlNode> CreateNode_DropTable(String name, int32_t behaviour, bool ifExists);

smart_ptr<I_SqlNode> CreateNode_AlterTable(AlterActionListPtr actions, String tableName);
AlterActionPtr CreateNode_Alter_AddConstraints(ConstraintListPtr constraints);
AlterActionPtr CreateNode_Alter_DropIndex(String indexName);
AlterActionPtr CreateNode_Alter_AddColumns(FieldDefListPtr fields, ConstraintListPtr constraints);
// `oldName` empty for MODIFY.
AlterActionPtr CreateNode_Alter_Change_Modify(String oldName, FieldDefPtr definition,
                                              ConstraintListPtr constraints);
AlterActionPtr CreateNode_Alter_Column_Rename(String column, String newName);
AlterActionPtr CreateNode_Alter_SetDefault(String column, smart_ptr<I_ENode> value);
AlterActionPtr CreateNode_Alter_DropDefault(String column);
// `behaviour` 0 CASCADE (or none written), 1 RESTRICT.
AlterActionPtr CreateNode_Alter_DropColumn(String column, int32_t behaviour, bool ifExists);
AlterActionPtr CreateNode_Alter_DropPrimary();
AlterActionPtr CreateNode_Alter_DropConstraint(String name, bool ifExists);
AlterActionPtr CreateNode_Alter_Rename(String newName);

// CREATE [UNIQUE] INDEX index ON table (columns): the index name is copied,
// the caller keeps its own.
smart_ptr<I_SqlNode> CreateIndexAsAlterTable(bool unique, String const& indexName, String tableName,
                                             IndexColumnsPtr columns, int32_t style);

// CREATE FTS INDEX name ON table (columns) WITH options: empty texts for the
// options not given.
smart_ptr<I_SqlNode> CreateNode_FtsIndex_Create(String name, String table, std::vector<String> columns,
                                                String analyzer, String language);

}  // namespace tqr::zsql
