#include "zkernel/sql/definitions/definition_builders.h"

#include <utility>

#include "zkernel/sql/definitions/index_actions.h"
#include "zkernel/sql/expressions/constants/enode_text.h"

namespace tqr {

smart_ptr<IndexColumn_List> CreateIndexColumn_List() {
  return smart_ptr<IndexColumn_List>(new IndexColumn_List());
}

}  // namespace tqr

namespace tqr::zsql {

FieldDefListPtr NewFieldDefList() {
  return FieldDefListPtr(new FieldDefList());
}

ConstraintListPtr NewConstraintList() {
  return ConstraintListPtr(new ConstraintList());
}

AlterActionListPtr NewAlterActionList() {
  return AlterActionListPtr(new AlterActionList());
}

smart_ptr<I_SqlNode> CreateNode_TabledDef(String name, int32_t location, bool onRam, bool system,
                                          FieldDefListPtr fields, ConstraintListPtr constraints,
                                          int32_t onCommit, bool ifNotExists, bool orReplace) {
  return smart_ptr<I_SqlNode>(new Node_TabledDef(std::move(name), location, onRam, system, std::move(fields),
                                                 std::move(constraints), onCommit, ifNotExists, orReplace));
}

smart_ptr<I_SqlNode> CreateNode_TabledDef_FromSelect(String name, int32_t location, bool onRam,
                                                     bool ifNotExists, smart_ptr<I_SqlNode> query) {
  return smart_ptr<I_SqlNode>(
      new Node_TabledDef_FromSelect(std::move(name), location, onRam, ifNotExists, std::move(query)));
}

FieldDefPtr CreateNode_FieldDef(String name, smart_ptr<ENode_TypeDef> type) {
  return FieldDefPtr(new Node_FieldDef(std::move(name), std::move(type)));
}

smart_ptr<I_ENode> CreateMethodDefault(String text) {
  return smart_ptr<I_ENode>(new ENode_Method_Str(std::move(text)));
}

IndexColumnsPtr OneColumnOf(Node_FieldDef const& field) {
  IndexColumnsPtr columns = CreateIndexColumn_List();
  columns->AddColumn(field.get_Name(), 0);
  return columns;
}

ConstraintPtr CreateNode_Tbl_Constraint_Index(String name, IndexColumnsPtr columns, int32_t style,
                                              int32_t level) {
  return ConstraintPtr(new Node_Tbl_Constraint_Index(std::move(name), std::move(columns), style, level));
}

ConstraintPtr CreateNode_Tbl_Constraint_Unique(String name, IndexColumnsPtr columns, int32_t style,
                                               int32_t level) {
  return ConstraintPtr(new Node_Tbl_Constraint_Unique(std::move(name), std::move(columns), style, level));
}

ConstraintPtr CreateNode_Tbl_Constraint_Primary(String name, IndexColumnsPtr columns, int32_t style,
                                                int32_t level) {
  return ConstraintPtr(new Node_Tbl_Constraint_Primary(std::move(name), std::move(columns), style, level));
}

smart_ptr<Node_Fld_References_Clause> CreateNode_Fld_References(String table,
                                                                smart_ptr<ColumnName_List> columns,
                                                                int32_t match, int32_t onUpdate,
                                                                int32_t onDelete) {
  return smart_ptr<Node_Fld_References_Clause>(new Node_Fld_References_Clause(
      std::move(table), std::move(columns), static_cast<uint8_t>(match), onUpdate != 0,
      static_cast<EOnUpdate>(onUpdate), onDelete != 0, static_cast<EOnDeletion>(onDelete)));
}

ConstraintPtr CreateNode_Tbl_Constraint_Reference(String name, smart_ptr<ColumnName_List> columns,
                                                  String const& column,
                                                  smart_ptr<Node_Fld_References_Clause> references,
                                                  int32_t level) {
  if (!columns) {
    columns = smart_ptr<ColumnName_List>(new ColumnName_List());
    columns->AddName(column);
  }
  smart_ptr<Node_Tbl_References_Clause> referencing(
      new Node_Tbl_References_Clause(std::move(columns), std::move(references)));
  return ConstraintPtr(new Node_Tbl_Constraint_Reference(std::move(name), std::move(referencing), level));
}

ConstraintPtr CreateNode_Tbl_Constraint_Check(String name, smart_ptr<I_ENode> condition, String text) {
  return ConstraintPtr(
      new Node_Tbl_Constraint_Check(std::move(name), std::move(condition), std::move(text), 0));
}

smart_ptr<I_SqlNode> CreateNode_DropTable(String name, int32_t behaviour, bool ifExists) {
  return smart_ptr<I_SqlNode>(new Node_DropTable(std::move(name), behaviour, ifExists));
}

smart_ptr<I_SqlNode> CreateNode_AlterTable(AlterActionListPtr actions, String tableName) {
  return smart_ptr<I_SqlNode>(new Node_AlterTable(std::move(tableName), std::move(actions)));
}

AlterActionPtr CreateNode_Alter_AddConstraints(ConstraintListPtr constraints) {
  return AlterActionPtr(new Node_Alter_AddConstraints(std::move(constraints)));
}

AlterActionPtr CreateNode_Alter_DropIndex(String indexName) {
  return AlterActionPtr(new Node_Alter_DropIndex(std::move(indexName)));
}

AlterActionPtr CreateNode_Alter_AddColumns(FieldDefListPtr fields, ConstraintListPtr constraints) {
  return AlterActionPtr(new Node_Alter_AddColumns(std::move(fields), std::move(constraints)));
}

AlterActionPtr CreateNode_Alter_Change_Modify(String oldName, FieldDefPtr definition,
                                              ConstraintListPtr constraints) {
  return AlterActionPtr(
      new Node_Alter_Change_Modify(std::move(oldName), std::move(definition), std::move(constraints)));
}

AlterActionPtr CreateNode_Alter_Column_Rename(String column, String newName) {
  return AlterActionPtr(new Node_Alter_Column_Rename(std::move(column), std::move(newName)));
}

AlterActionPtr CreateNode_Alter_SetDefault(String column, smart_ptr<I_ENode> value) {
  return AlterActionPtr(new Node_Alter_SetDefault(std::move(column), std::move(value)));
}

AlterActionPtr CreateNode_Alter_DropDefault(String column) {
  return AlterActionPtr(new Node_Alter_DropDefault(std::move(column)));
}

AlterActionPtr CreateNode_Alter_DropColumn(String column, int32_t behaviour, bool ifExists) {
  return AlterActionPtr(new Node_Alter_DropColumn(std::move(column), behaviour, ifExists));
}

AlterActionPtr CreateNode_Alter_DropPrimary() {
  return AlterActionPtr(new Node_Alter_DropPrimary());
}

AlterActionPtr CreateNode_Alter_DropConstraint(String name, bool ifExists) {
  return AlterActionPtr(new Node_Alter_DropConstraint(std::move(name), ifExists));
}

AlterActionPtr CreateNode_Alter_Rename(String newName) {
  return AlterActionPtr(new Node_Alter_Rename(std::move(newName)));
}

smart_ptr<I_SqlNode> CreateIndexAsAlterTable(bool unique, String const& indexName, String tableName,
                                             IndexColumnsPtr columns, int32_t style) {
  AlterActionListPtr actions = NewAlterActionList();
  ConstraintListPtr constraints = NewConstraintList();
  String name = indexName;
  constraints->AddItem(unique
                           ? CreateNode_Tbl_Constraint_Unique(std::move(name), std::move(columns), style, 0)
                           : CreateNode_Tbl_Constraint_Index(std::move(name), std::move(columns), style, 0));
  actions->AddItem(CreateNode_Alter_AddConstraints(std::move(constraints)));
  return CreateNode_AlterTable(std::move(actions), std::move(tableName));
}

smart_ptr<I_SqlNode> CreateNode_FtsIndex_Create(String name, String table, std::vector<String> columns,
                                                String analyzer, String language) {
  return smart_ptr<I_SqlNode>(new Node_FtsIndex_Create(std::move(name), std::move(table), std::move(columns),
                                                       std::move(analyzer), std::move(language)));
}

}  // namespace tqr::zsql
