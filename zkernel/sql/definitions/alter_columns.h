// The ALTER TABLE actions on columns and on the table itself: ADD columns,
// CHANGE and MODIFY a column, ALTER a column's name or default, DROP a
// column, the primary key or a constraint, and RENAME the table.
//
// Each action resolves its field when it is prepared, so that a missing
// column stops the statement before any action runs. The actions that
// rewrite records (ADD, CHANGE, MODIFY and DROP of a column) report the
// table's record count as the statement's affected count.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/definitions/alter_table.h"
#include "zkernel/sql/definitions/field_definition.h"
#include "zkernel/sql/definitions/table_constraint.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_TableEx;
class Table;
}  // namespace tqr

namespace tqr::zsql {

class Node_Tbl_Constraint_Check;

// ADD column definitions, with the constraints their options give.
class Node_Alter_AddColumns final : public Node_AlterAction {
 public:
  Node_Alter_AddColumns(smart_ptr<FieldDefList> fields, smart_ptr<ConstraintList> constraints);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void put_Table(smart_ptr<I_Table> table) override;
  // A NOT NULL column without a default or a formula cannot join records
  // that exist (xConstraintError ERR_CONSTRAINT_NOT_NULL_AND_NO_DEFAULT_VALUE_VIOLATION).
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Alter_AddColumns(Node_Alter_AddColumns const& other);

  smart_ptr<FieldDefList> mFields;
  smart_ptr<ConstraintList> mConstraints;
};

// CHANGE old definition, MODIFY definition: the column is converted to the
// definition's type, then takes its name, so that a refused conversion
// leaves the column as it was.
class Node_Alter_Change_Modify final : public Node_AlterAction {
 public:
  // `oldName` empty for MODIFY: the definition's own name.
  Node_Alter_Change_Modify(String oldName, smart_ptr<Node_FieldDef> definition,
                           smart_ptr<ConstraintList> constraints);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void put_Table(smart_ptr<I_Table> table) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  bool get_LosesData() const override { return true; }
  ETakeBack get_TakeBack() const override { return ETakeBack::kWhileWaiting; }
  void TakeBackAfterFailedFlush() override;
  void FinishAfterFlush() override;

 private:
  Node_Alter_Change_Modify(Node_Alter_Change_Modify const& other);

  // The old column comes back in the converted one's place, under `oldName`
  // (the converted one first, when the statement renamed it after the
  // conversion); what cannot leaves the database refusing commits.
  static void TakeBackConversion(Table& table, I_Field& before, I_Field& converted, String const& oldName,
                                 bool renamedAfter);

  // The unnamed option constraints take the names of the field's
  // constraints of their kinds, in order.
  void NameAfterExisting();
  // Whether the change keeps an object pointer on the table it points at.
  bool KeepsPointerTarget() const;
  String const& OldName() const;
  // Whether the statement states keys, references or checks the records
  // must meet.
  bool HasRecordChecks() const;
  // Refuses converted values that the statement's keys or checks refuse.
  void CheckConvertedValues(SqlEnvironment& environment, I_Field& converted) const;
  void CheckConvertedCheck(I_TableEx& table, Node_Tbl_Constraint_Check const& check) const;
  // Refuses a change to NOT NULL over a column that holds NULLs.
  void CheckNoNullsForNotNull() const;
  // Refuses a change to an integer type, FLOAT or MONEY over numbers it
  // cannot hold.
  void CheckNumbersFitNewType() const;
  void CheckNumbersFitMoney() const;
  // Refuses a change to an array over values that no array of its items
  // takes.
  void CheckValuesFitArray() const;
  // Refuses a change of a BLOB-like column to VARIANT over data that are
  // no VARIANT's stored form.
  void CheckDataFitVariant() const;

  String mOldName;
  smart_ptr<Node_FieldDef> mDefinition;
  smart_ptr<ConstraintList> mConstraints;
  // Which option constraints the statement left unnamed.
  std::vector<bool> mUnnamed;
  smart_ptr<I_Field> mField;
  // The field's ID, which a conversion by an earlier action hands on.
  uint16_t mFieldID = 0;
  // A conversion done, until the statement's flush is through: the old
  // field, its name, and whether the converted one was renamed after.
  struct Converted {
    smart_ptr<I_Field> mBefore;
    String mOldName;
    bool mRenamedAfter = false;
  };
  Converted mConverted;
};

// The base of the actions on one named column.
class Node_Alter_OnColumn : public Node_AlterAction {
 public:
  void put_Table(smart_ptr<I_Table> table) override;
  String const& get_Column() const { return mColumn; }

 protected:
  explicit Node_Alter_OnColumn(String column) : mColumn(std::move(column)) {}
  // The copy resolves its own field.
  Node_Alter_OnColumn(Node_Alter_OnColumn const& other)
      : I_Unknown(other), Node_AlterAction(other), mColumn(other.mColumn) {}

  // The column of the table, or null; its ID is kept for FollowColumn.
  smart_ptr<I_Field> FindColumn();
  // The column, else xZSQLException ERR_FIELD_NOT_FOUND.
  void ResolveColumn();
  // At execution: the resolved column as the statement's earlier actions
  // left it, else (they dropped it) xZSQLException ERR_FIELD_NOT_FOUND.
  void FollowColumn();
  // Inside a running statement whose failure takes the table's changes
  // back, what gives the column its default of now again; none otherwise.
  std::function<void()> KeepDefaultForTakingBack() const;

  String mColumn;
  smart_ptr<I_Field> mField;
  uint16_t mFieldID = 0;
};

// ALTER column RENAME TO name.
class Node_Alter_Column_Rename final : public Node_Alter_OnColumn {
 public:
  Node_Alter_Column_Rename(String column, String newName);
  smart_ptr<I_Node> Clone() const override { return new Node_Alter_Column_Rename(*this); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Alter_Column_Rename(Node_Alter_Column_Rename const&) = default;
  String mNewName;
};

// ALTER column SET DEFAULT expression: the records already there keep
// their values.
class Node_Alter_SetDefault final : public Node_Alter_OnColumn {
 public:
  Node_Alter_SetDefault(String column, smart_ptr<I_ENode> value);
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Alter_SetDefault(Node_Alter_SetDefault const& other);
  smart_ptr<I_ENode> mValue;
};

// ALTER column DROP DEFAULT (xConstraintError ERR_CONSTRAINT_DEFAULT_NOT_FOUND
// for a column without one).
class Node_Alter_DropDefault final : public Node_Alter_OnColumn {
 public:
  explicit Node_Alter_DropDefault(String column) : Node_Alter_OnColumn(std::move(column)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Alter_DropDefault(*this); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Alter_DropDefault(Node_Alter_DropDefault const&) = default;
};

// DROP [COLUMN] [IF EXISTS] column [CASCADE | RESTRICT]; the behaviour is
// kept and printed, the kernel's own checks decide.
class Node_Alter_DropColumn final : public Node_Alter_OnColumn {
 public:
  Node_Alter_DropColumn(String column, int32_t behaviour, bool ifExists);
  smart_ptr<I_Node> Clone() const override { return new Node_Alter_DropColumn(*this); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  bool get_LosesData() const override { return mField != nullptr; }
  // A field that comes back waits aside until the statement's flush is
  // through (Table::DropFieldKeepingOld); any other goes for good.
  ETakeBack get_TakeBack() const override;
  void TakeBackAfterFailedFlush() override;
  void FinishAfterFlush() override;

 private:
  Node_Alter_DropColumn(Node_Alter_DropColumn const&) = default;
  int32_t mBehaviour;
  bool mIfExists;
  // Whether the dropped field waits aside.
  bool mKept = false;
};

// DROP PRIMARY KEY: nothing when the table has none.
class Node_Alter_DropPrimary final : public Node_AlterAction {
 public:
  Node_Alter_DropPrimary() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_Alter_DropPrimary(*this); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  ETakeBack get_TakeBack() const override;

 private:
  Node_Alter_DropPrimary(Node_Alter_DropPrimary const&) = default;
  // Whether the table had a primary key before the statement ran: one that
  // an earlier action made goes with that action's take-back.
  bool mStoodBefore = false;
};

// DROP CONSTRAINT [IF EXISTS] name.
class Node_Alter_DropConstraint final : public Node_AlterAction {
 public:
  Node_Alter_DropConstraint(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Alter_DropConstraint(*this); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  ETakeBack get_TakeBack() const override;

 private:
  Node_Alter_DropConstraint(Node_Alter_DropConstraint const&) = default;
  String mName;
  bool mIfExists;
  // Whether the constraint stood before the statement ran: one that an
  // earlier action made goes with that action's take-back.
  bool mStoodBefore = false;
};

// RENAME [TO] name.
class Node_Alter_Rename final : public Node_AlterAction {
 public:
  explicit Node_Alter_Rename(String name) : mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Alter_Rename(*this); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Alter_Rename(Node_Alter_Rename const&) = default;
  String mName;
};

}  // namespace tqr::zsql
