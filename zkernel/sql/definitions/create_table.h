// CREATE [TEMPORARY | RAM | SYSTEM] TABLE [IF NOT EXISTS] name (elements):
// the table's name, kind and storage, its column definitions and its
// constraints (those written as table elements and those the column options
// give, in the order written).
//
// Preparation checks the names and flags before anything is made: a bad
// name, SYSTEM with a temporary table ("#name" is one), a view of the same
// name, two columns of one name. Execution then makes the table, its fields
// and its constraints in that order; an error on the way drops the new table
// again, so a failed statement leaves none behind. OR REPLACE builds the new
// table while the old one waits under another name, and drops the old one
// only once the new one is complete: a failed OR REPLACE leaves the old
// table as it was, records and all.
#pragma once

#include <cstdint>

#include "zkernel/sql/definitions/field_definition.h"
#include "zkernel/sql/definitions/table_constraint.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class Node_TabledDef final : public SqlNode {
 public:
  static constexpr int32_t kNotTemporary = 0;
  static constexpr int32_t kLocalTemporary = 1;
  static constexpr int32_t kGlobalTemporary = 2;

  Node_TabledDef(String name, int32_t location, bool onRam, bool system, smart_ptr<FieldDefList> fields,
                 smart_ptr<ConstraintList> constraints, int32_t onCommit, bool ifNotExists, bool orReplace);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String const& get_Name() const { return mName; }
  int32_t get_Location() const { return mLocation; }
  bool get_OnRam() const { return mOnRam; }
  bool get_System() const { return mSystem; }
  FieldDefList const& get_Fields() const { return *mFields; }
  ConstraintList const& get_Constraints() const { return *mConstraints; }
  int32_t get_OnCommit() const { return mOnCommit; }
  bool get_IfNotExists() const { return mIfNotExists; }
  bool get_OrReplace() const { return mOrReplace; }

 private:
  Node_TabledDef(Node_TabledDef const& other);

  void Fill(SqlEnvironment& environment, smart_ptr<I_Table> const& table);
  // Whether a column definition of the statement has the name (without
  // regard to case, as the table's own look-up).
  bool HasField(String const& name) const;
  void ReleaseTables();

  String mName;
  int32_t mLocation;
  bool mOnRam;
  bool mSystem;
  smart_ptr<FieldDefList> mFields;
  smart_ptr<ConstraintList> mConstraints;
  int32_t mOnCommit;
  bool mIfNotExists;
  bool mOrReplace;
};

}  // namespace tqr::zsql
