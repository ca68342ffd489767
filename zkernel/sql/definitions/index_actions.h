// The ALTER TABLE actions that CREATE INDEX and DROP INDEX become: ADD
// table constraints, and DROP INDEX name. DROP INDEX takes out a compound
// index of the table, or the index of one of its fields with the key or
// index constraint built on it; an index that is not the table's, or none of
// that name, is xIndexError ERR_INDEX_NOT_FOUND.
#pragma once

#include "zkernel/sql/definitions/alter_table.h"
#include "zkernel/sql/definitions/table_constraint.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_Index;
}

namespace tqr::zsql {

class Node_Alter_AddConstraints final : public Node_AlterAction {
 public:
  explicit Node_Alter_AddConstraints(smart_ptr<ConstraintList> constraints);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // The constraints get the table too.
  void put_Table(smart_ptr<I_Table> table) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  // A reference over an ObjectPtr column already there clears pointers.
  bool get_LosesData() const override;

  ConstraintList const& get_Constraints() const { return *mConstraints; }

 private:
  Node_Alter_AddConstraints(Node_Alter_AddConstraints const& other);

  smart_ptr<ConstraintList> mConstraints;
};

class Node_Alter_DropIndex final : public Node_AlterAction {
 public:
  explicit Node_Alter_DropIndex(String name) : mName(std::move(name)) {}

  smart_ptr<I_Node> Clone() const override { return new Node_Alter_DropIndex(*this); }
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  // A field's own index standing before the statement comes back under its
  // name; a compound or full-text one goes for good.
  ETakeBack get_TakeBack() const override;

  String const& get_Name() const { return mName; }

 private:
  Node_Alter_DropIndex(Node_Alter_DropIndex const&) = default;

  // Each true when it found the index among its kind and dropped it.
  bool DropCompoundIndex(SqlEnvironment& environment, I_Index const& index) const;
  bool DropFieldIndex(SqlEnvironment& environment, I_Index const& index) const;

  String mName;
};

}  // namespace tqr::zsql
