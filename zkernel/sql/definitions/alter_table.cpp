#include "zkernel/sql/definitions/alter_table.h"

#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_AlterTable::Node_AlterTable(String name, smart_ptr<AlterActionList> actions)
    : mName(std::move(name)),
      mActions(actions ? std::move(actions) : smart_ptr<AlterActionList>(new AlterActionList())) {}

Node_AlterTable::Node_AlterTable(Node_AlterTable const& other)
    : I_Unknown(other), SqlNode(other), mName(other.mName), mActions(new AlterActionList()) {
  for (uint32_t i = 1; i <= other.mActions->get_Count(); ++i) {
    Node_AlterAction* action = other.mActions->get_ItemAt(i).get();
    mActions->AddItem(smart_ptr<Node_AlterAction>(
        action ? dynamic_cast<Node_AlterAction*>(action->Clone().get()) : nullptr));
  }
}

smart_ptr<I_Node> Node_AlterTable::Clone() const {
  return smart_ptr<I_Node>(new Node_AlterTable(*this));
}

void Node_AlterTable::Print(I_OStream& stream) {
  PrintNodeText(stream, "Alter_Table");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  for (uint32_t i = 1; i <= mActions->get_Count(); ++i) {
    if (Node_AlterAction* action = mActions->get_ItemAt(i).get())
      action->Print(stream);
    else
      PrintNodeText(stream, "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n");
  }
  stream.IndentLeft();
}

void Node_AlterTable::PreprocessSql(SqlEnvironment& environment) {
  I_Database* database = environment.get_Database();
  smart_ptr<I_Table> table;
  if (database) {
    StWarningsModeSaver quiet;
    table = database->get_Table(mName);
  }
  if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, mName.c_str());
  try {
    for (uint32_t i = 1; i <= mActions->get_Count(); ++i) {
      Node_AlterAction& action = *mActions->get_ItemAt(i);
      action.put_Table(table);
      action.PreprocessSql(environment);
    }
  } catch (...) {
    ReleaseTables();
    throw;
  }
}

void Node_AlterTable::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  try {
    // Refused before any action: a statement that still reads the table
    // holds its fields. The actions read it too (a CHECK over its rows, a
    // default), so a function they call may not change it meanwhile.
    I_Table* table = mActions->get_Count() != 0 ? mActions->get_ItemAt(1)->get_Table() : nullptr;
    if (table) ThrowIfRunningStatementUses(*table);
    StRunningStatement running(table);
    for (uint32_t i = 1; i <= mActions->get_Count(); ++i) {
      mActions->get_ItemAt(i)->Execute(environment, explain);
      if (I_DatabaseEx* database =
              environment.mSqlDatabase ? environment.mSqlDatabase->get_DatabaseObject() : nullptr)
        database->Flush();
    }
  } catch (...) {
    ReleaseTables();
    throw;
  }
  // Each action reports its own change: one that found nothing to do (DROP
  // COLUMN IF EXISTS) reports none.
  ReleaseTables();
}

void Node_AlterTable::ReleaseTables() {
  // A statement kept for another run holds no table between runs.
  for (uint32_t i = 1; i <= mActions->get_Count(); ++i) mActions->get_ItemAt(i)->put_Table(nullptr);
}

}  // namespace tqr::zsql
