#include "zkernel/sql/definitions/definition_builders.h"

#include <utility>

#include "zkernel/sql/definitions/index_actions.h"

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

FieldDefPtr CreateNode_FieldDef(String name, smart_ptr<ENode_TypeDef> type) {
  return FieldDefPtr(new Node_FieldDef(std::move(name), std::move(type)));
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

smart_ptr<I_SqlNode> CreateNode_AlterTable(AlterActionListPtr actions, String tableName) {
  return smart_ptr<I_SqlNode>(new Node_AlterTable(std::move(tableName), std::move(actions)));
}

AlterActionPtr CreateNode_Alter_AddConstraints(ConstraintListPtr constraints) {
  return AlterActionPtr(new Node_Alter_AddConstraints(std::move(constraints)));
}

AlterActionPtr CreateNode_Alter_DropIndex(String indexName) {
  return AlterActionPtr(new Node_Alter_DropIndex(std::move(indexName)));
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

}  // namespace tqr::zsql
