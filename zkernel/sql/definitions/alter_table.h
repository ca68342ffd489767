// ALTER TABLE name action, ...: the table is looked up when the statement is
// prepared (xTableError ERR_TABLE_NOT_FOUND), every action is prepared
// against it, then the actions run in the written order. An action that
// fails stops the statement, and the actions before it are taken back
// (Node_AlterAction::get_TakeBack): a statement with an action that could
// not be, other than its last, is refused before any runs
// (xFeatureError ERR_FEATURE_NOT_SUPPORTED). CREATE [UNIQUE] INDEX and DROP
// INDEX are built as this statement with one action.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_Constraint;
class I_Database;
class I_DatabaseEx;
class I_Field;
class Table;
}  // namespace tqr

namespace tqr::zsql {

// One action; the statement gives it the table before preparing it, and
// null after the run.
class Node_AlterAction : public SqlNode {
 public:
  virtual void put_Table(smart_ptr<I_Table> table) { mTable = std::move(table); }
  I_Table* get_Table() const { return mTable.get(); }
  // Whether the action throws out what a failing statement around it could
  // not give back (a column's values, dropped or converted): inside one it
  // is refused before any action runs. The others note how to take
  // themselves back (StStatementUndo::NoteSchemaChange).
  virtual bool get_LosesData() const { return false; }
  // How a later action of the same statement that fails takes this one
  // back: by what it noted, by its change that waits to be finished
  // (TakeBackAfterFailedFlush; such changes are taken back newest first),
  // or not at all (its loss could not be given back).
  enum class ETakeBack : uint8_t { kNoted, kWhileWaiting, kNever };
  virtual ETakeBack get_TakeBack() const { return get_LosesData() ? ETakeBack::kNever : ETakeBack::kNoted; }
  // The flush after the action failed: an action that keeps its change open
  // until then (a converted column, whose old files wait aside) takes it
  // back. Once the flush is through, it closes the change.
  virtual void TakeBackAfterFailedFlush() {}
  virtual void FinishAfterFlush() {}

 protected:
  Node_AlterAction() = default;
  // A copy is given its table when it is prepared, as the original was.
  Node_AlterAction(Node_AlterAction const& other) : I_Unknown(other), SqlNode(other) {}

  smart_ptr<I_Table> mTable;
};

using AlterActionList = ArrayOfSmartPtrs<smart_ptr<Node_AlterAction>>;

// The columns, constraints and indexes of a table when an action that adds
// some begins, inside a running statement whose failure takes them back;
// nothing is kept otherwise. NoteAdded, once the action is through, notes
// how to take out what it added: its constraints (with the compound indexes
// they own), field indexes and the NOT NULL its key gave columns, then its
// columns. Of a table that the
// running statements made, which their failure takes away whole, only the
// constraints are taken out, and first: their names are the database's,
// which what was there before may need back.
class TableDefinitionsBefore {
 public:
  explicit TableDefinitionsBefore(I_Table* table);
  void NoteAdded(I_Database* database) const;

 private:
  smart_ptr<I_Table> mTable;
  bool mMade = false;
  std::vector<I_Field const*> mFields;
  std::vector<bool> mIndexed;
  std::vector<bool> mNullable;
  // By name: a constraint may be made again as a new object when another
  // is made.
  std::vector<String> mConstraints;
};

// Inside a running statement whose failure takes `table`'s changes back,
// what puts back `constraint`, about to be dropped, over the records that
// met it before (for a key over one field, with the field's own index
// constraint, which goes as the key leaves the field unindexed); none
// otherwise. A foreign key, which takes its link with
// it, and a key over several columns, which takes its compound index, could
// not come back: their drop is refused there (xTableError ERR_TABLE_IN_USE).
std::function<void()> KeepConstraintForTakingBack(Table& table, I_Constraint& constraint);
// Whether a dropped `constraint` can be put back so.
bool ComesBackAfterDrop(I_Constraint const& constraint);
// After a failed flush, the state an action took back is written in place
// of the one the flush could not write. When that fails too, the files hold
// neither: the database refuses commits, and the rollback journal gives back
// the state before at the next open.
void WriteTakenBack(I_DatabaseEx* database);
// Notes `takeBack`, run with the engine locked if the running statement
// fails; nothing for none.
void NoteTakeBack(I_Database* database, std::function<void()> takeBack);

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
  // Whether a failure of any action can take back all those before it: only
  // the last may be one that cannot be taken back.
  bool get_RunsAsOne() const;
  // A statement of one action.
  void RunEachFlushed(SqlEnvironment& environment, Node_Explain* explain, I_Table* table);
  // `nested`: inside a running statement, whose failure takes the actions
  // back with its own changes.
  void RunAsOneStatement(SqlEnvironment& environment, Node_Explain* explain, I_Table* table, bool nested);

  String mName;
  smart_ptr<AlterActionList> mActions;
};

}  // namespace tqr::zsql
