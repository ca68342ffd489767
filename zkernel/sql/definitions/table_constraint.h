// The base of the table constraints of CREATE TABLE and ALTER TABLE: a
// constraint's name (empty when the statement gives none: one is generated
// when it is made), its level (1 for a primary key and, once made, for a
// CHECK; 0 for the others, however written), the table it is made on and,
// while CREATE TABLE prepares, the name of the table being created. The owning statement sets the table
// before preparing when the table exists, and before executing always.
#pragma once

#include <cstdint>

#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_DatabaseEx;
class I_TableEx;
class Table;
}  // namespace tqr

namespace tqr::zsql {

class Node_Tbl_Constraint : public SqlNode {
 public:
  void Print(I_OStream& stream) override;

  virtual EConstraintKind get_Kind() const = 0;
  // The checks that hold while the constraint's columns may not exist yet
  // (columns added by the same ALTER TABLE).
  virtual void CheckForTable(SqlEnvironment& environment) = 0;

  void put_Table(smart_ptr<I_Table> table) { mTable = std::move(table); }
  I_Table* get_Table() const { return mTable.get(); }
  void put_OwnerTableName(String name) { mOwnerTableName = std::move(name); }

  String const& get_Name() const { return mName; }
  // CHANGE and MODIFY give an unnamed constraint the name of the one it
  // replaces.
  void put_Name(String name) { mName = std::move(name); }
  int32_t get_Level() const { return mLevel; }
  void put_Level(int32_t level) { mLevel = level; }

 protected:
  Node_Tbl_Constraint(String name, int32_t level) : mName(std::move(name)), mLevel(level) {}
  // The copy is given its table by its own statement.
  Node_Tbl_Constraint(Node_Tbl_Constraint const& other)
      : I_Unknown(other),
        SqlNode(other),
        mName(other.mName),
        mLevel(other.mLevel),
        mOwnerTableName(other.mOwnerTableName) {}

  // The kind's own lines after the name.
  virtual void PrintBody(I_OStream& stream) = 0;

  // A named constraint may not take a name the table's constraints hold
  // (xConstraintError ERR_CONSTRAINT_NAME_NOT_UNIQUE); nothing while there
  // is no table or no name.
  void CheckNameIsFree() const;
  // The statement's name, or when it gives none the kind's prefix, the
  // table's name, "_" and `fieldsPart`, numbered from 1 while taken.
  String NameOrGenerated(String const& fieldsPart) const;

  // The table's kernel faces; xInternalError without a table.
  I_TableEx& TableEx() const;
  Table& TableObject() const;
  I_Constrainable& Constraints() const;
  I_DatabaseEx* DatabaseEx() const;
  // The field of the table by name: xFieldError ERR_FIELD_NOT_FOUND when
  // the table has none.
  I_Field& FieldNamed(String const& name) const;

  smart_ptr<I_Table> mTable;
  String mName;
  int32_t mLevel;
  String mOwnerTableName;
};

using ConstraintList = ArrayOfSmartPtrs<smart_ptr<Node_Tbl_Constraint>>;

// Gives every constraint of the list the table (prepare and execute).
void PutTable(ConstraintList& constraints, smart_ptr<I_Table> const& table);

}  // namespace tqr::zsql
