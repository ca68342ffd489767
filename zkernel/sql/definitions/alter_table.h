// ALTER TABLE name action, ...: the table is looked up when the statement is
// prepared (xTableError ERR_TABLE_NOT_FOUND), every action is prepared
// against it, then the actions run in the written order with the database
// flushed after each. An action that fails stops the statement; those before
// it stay done. CREATE [UNIQUE] INDEX and DROP INDEX are built as this
// statement with one action.
#pragma once

#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

// One action; the statement gives it the table before preparing it, and
// null after the run.
class Node_AlterAction : public SqlNode {
 public:
  virtual void put_Table(smart_ptr<I_Table> table) { mTable = std::move(table); }
  I_Table* get_Table() const { return mTable.get(); }

 protected:
  Node_AlterAction() = default;
  // A copy is given its table when it is prepared, as the original was.
  Node_AlterAction(Node_AlterAction const& other) : I_Unknown(other), SqlNode(other) {}

  smart_ptr<I_Table> mTable;
};

using AlterActionList = ArrayOfSmartPtrs<smart_ptr<Node_AlterAction>>;

class Node_AlterTable final : public SqlNode {
 public:
  Node_AlterTable(String name, smart_ptr<AlterActionList> actions);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String const& get_Name() const { return mName; }
  AlterActionList const& get_Actions() const { return *mActions; }

 private:
  Node_AlterTable(Node_AlterTable const& other);

  void ReleaseTables();

  String mName;
  smart_ptr<AlterActionList> mActions;
};

}  // namespace tqr::zsql
