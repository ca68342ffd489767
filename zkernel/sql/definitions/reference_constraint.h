// FOREIGN KEY (column) REFERENCES table (column) and the column option
// REFERENCES: the referencing side (the local column) with the REFERENCES
// clause it owns, under the constraint that owns both.
//
// A referenced table that does not exist yet may be the table being created
// (a table that refers to itself). Over an ObjectPtr column no constraint
// is made: the field takes the referenced table as its target, the ON
// DELETE rule and, when the constraint is named, that name for its link.
// Over any other column the constraint is a foreign key named as written or
// FK_table_column.
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/sql/definitions/table_constraint.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zshared/foundation/enums/enum_types.h"

namespace tqr::zsql {

class Node_Fld_References_Clause final : public SqlNode {
 public:
  Node_Fld_References_Clause(String table, smart_ptr<ColumnName_List> columns, uint8_t match,
                             bool onUpdateGiven, EOnUpdate onUpdate, bool onDeleteGiven,
                             EOnDeletion onDelete);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment&) override {}
  void Execute(SqlEnvironment&, Node_Explain*) override {}

  String const& get_TableName() const { return mTable; }
  // 0 when the clause names no column.
  uint32_t get_ColumnCount() const;
  String const& get_Column(uint32_t position) const { return mColumns->get_Names()[position - 1]; }
  uint8_t get_Match() const { return mMatch; }
  // An action not given reads as RESTRICT.
  bool get_OnUpdateGiven() const { return mOnUpdateGiven; }
  EOnUpdate get_OnUpdate() const { return mOnUpdate; }
  bool get_OnDeleteGiven() const { return mOnDeleteGiven; }
  EOnDeletion get_OnDelete() const { return mOnDelete; }

 private:
  Node_Fld_References_Clause(Node_Fld_References_Clause const& other);

  String mTable;
  smart_ptr<ColumnName_List> mColumns;
  uint8_t mMatch;
  bool mOnUpdateGiven;
  EOnUpdate mOnUpdate;
  bool mOnDeleteGiven;
  EOnDeletion mOnDelete;
};

class Node_Tbl_Constraint_Reference;

class Node_Tbl_References_Clause final : public SqlNode {
 public:
  Node_Tbl_References_Clause(smart_ptr<ColumnName_List> columns,
                             smart_ptr<Node_Fld_References_Clause> references);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // The checks; `withLocalField` false while the local column may not exist
  // yet.
  void Prepare(SqlEnvironment& environment, bool withLocalField);
  void PreprocessSql(SqlEnvironment& environment) override { Prepare(environment, true); }
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  // Refuses what `Execute` would refuse of `converted`, the new form of the
  // local column, and makes nothing: a column change tries its reference
  // while the old column and its values still stand.
  void TryOnConverted(SqlEnvironment& environment, I_Field& converted) const;

  void put_Owner(Node_Tbl_Constraint_Reference* owner) { mOwner = owner; }
  Node_Tbl_Constraint_Reference* get_Owner() const { return mOwner; }
  void put_Level(int32_t level) { mLevel = level; }
  Node_Fld_References_Clause const& get_References() const { return *mReferences; }
  ColumnName_List const* get_Columns() const { return mColumns.get(); }
  // The one local column's name.
  String const& LocalColumn() const;
  // Whether the local column is an ObjectPtr of the owner's table already,
  // which Execute points at another table than its target: that clears the
  // pointers the table holds no record for (all of them while
  // gOnChangeTypeZeroedObjectPtr holds, also for the same target).
  bool RetargetsPointer() const;

 private:
  Node_Tbl_References_Clause(Node_Tbl_References_Clause const& other);

  // The referenced table, or null for the table being created.
  smart_ptr<I_Table> FindReferencedTable(SqlEnvironment& environment) const;
  // Inside a running statement whose failure takes the owner's changes
  // back, what gives the ObjectPtr field its delete rule and link name of
  // now again; none otherwise. Its target is the same then (RetargetsPointer).
  std::function<void()> KeepPointerRulesForTakingBack(I_Field& field) const;
  void MakeObjectPtrTarget(I_Field& field, I_Table& target) const;
  void MakeForeignKey(I_Field& field, I_Table& target);

  smart_ptr<ColumnName_List> mColumns;
  smart_ptr<Node_Fld_References_Clause> mReferences;
  // The constraint that owns this one (never counted: it owns us).
  Node_Tbl_Constraint_Reference* mOwner = nullptr;
  int32_t mLevel = 0;
};

class Node_Tbl_Constraint_Reference final : public Node_Tbl_Constraint {
 public:
  Node_Tbl_Constraint_Reference(String name, smart_ptr<Node_Tbl_References_Clause> referencing,
                                int32_t level);

  smart_ptr<I_Node> Clone() const override;
  EConstraintKind get_Kind() const override { return kConstraint_ForeignKey; }
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void CheckForTable(SqlEnvironment& environment) override;

  Node_Tbl_References_Clause* get_ReferencesClause() const { return mReferencing.get(); }

  // For the referencing, which works on the owner's table and name.
  using Node_Tbl_Constraint::CheckNameIsFree;
  using Node_Tbl_Constraint::FieldNamed;
  using Node_Tbl_Constraint::NameOrGenerated;
  using Node_Tbl_Constraint::TableEx;
  using Node_Tbl_Constraint::TableObject;
  String const& get_OwnerTableName() const { return mOwnerTableName; }
  void put_GeneratedName(String name) { mGeneratedName = std::move(name); }

 private:
  Node_Tbl_Constraint_Reference(Node_Tbl_Constraint_Reference const& other);
  void PrintBody(I_OStream& stream) override;

  smart_ptr<Node_Tbl_References_Clause> mReferencing;
  // The name the last run gave an unnamed constraint.
  String mGeneratedName;
};

}  // namespace tqr::zsql
