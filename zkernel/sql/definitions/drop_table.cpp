#include "zkernel/sql/definitions/drop_table.h"

#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/views/view_queries.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

namespace {

I_TableEx* KernelTableOf(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

}  // namespace

void CheckTableDroppable(I_Database& database, I_Table& table) {
  I_TableEx* kernel = KernelTableOf(&table);
  if (kernel && !kernel->get_IsTemporary() && kernel->get_StorageType() != kStorage_RAM &&
      database.get_IsReadOnly())
    throw xDBError(ERR_DB_READ_ONLY);
  ThrowIfRunningStatementUses(table);
  StStatementUndo::ThrowIfItsLossCouldNotBeTakenBack(table);
  if (auto* own = dynamic_cast<Table*>(kernel)) {
    if (own->get_DependentCount() != 0)
      throw xTableError(ERR_TABLE_IN_USE, table.get_Name().c_str(), u"some cursor");
    if (!own->get_HasNoConsumers())
      throw xTableError(ERR_TABLE_IN_USE, table.get_Name().c_str(), own->get_FirstConsumerName().c_str());
  }
}

Node_DropTable::Node_DropTable(String name, int32_t behaviour, bool ifExists)
    : mName(std::move(name)), mBehaviour(behaviour), mIfExists(ifExists) {}

Node_DropTable::Node_DropTable(Node_DropTable const& other)
    : I_Unknown(other),
      SqlNode(other),
      mName(other.mName),
      mBehaviour(other.mBehaviour),
      // The copy collects its own when prepared.
      mIfExists(other.mIfExists) {}

smart_ptr<I_Node> Node_DropTable::Clone() const {
  return smart_ptr<I_Node>(new Node_DropTable(*this));
}

void Node_DropTable::Print(I_OStream& stream) {
  PrintNodeText(stream, "DropTable");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValue(stream, mBehaviour, "DropBehaviour");
  PrintNodeValueIfSet(stream, mIfExists, "IfExists");
  stream.IndentLeft();
}

smart_ptr<I_Table> Node_DropTable::FindTable(SqlEnvironment& environment) const {
  I_Database* database = environment.get_Database();
  if (!database) return {};
  StWarningsModeSaver quiet;
  return database->get_Table(mName);
}

void Node_DropTable::CollectLinkedConstraints(I_Table& table) {
  mConstraints.clear();
  I_TableEx* kernel = KernelTableOf(&table);
  if (!kernel) return;
  for (uint32_t i = 1; i <= kernel->get_LinkCount(); ++i) {
    smart_ptr<I_Link> link = kernel->get_Link(i);
    I_LinkEx* face = link ? LinkExOf(link.get()) : nullptr;
    if (!face) continue;
    smart_ptr<I_Table> owner = face->get_Owner();
    if (!owner || KernelTableOf(owner.get()) != kernel) continue;
    if (mBehaviour == kRestrict) throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
    if (face->get_Kind() != kLink_RdbLink) continue;
    smart_ptr<I_Table> other = face->get_Table(2);
    auto* constraints =
        other ? static_cast<I_Constrainable*>(other->QueryInterface(I_Constrainable::kInterfaceId)) : nullptr;
    if (!constraints) continue;
    for (uint16_t j = 1; j <= constraints->get_ConstraintCount(); ++j)
      if (I_Constraint* constraint = constraints->get_ConstraintAt(j);
          constraint && constraint->UsesLink(link.get()))
        mConstraints.emplace_back(constraint);
  }
}

void Node_DropTable::PreprocessSql(SqlEnvironment& environment) {
  mConstraints.clear();
  smart_ptr<I_Table> table = FindTable(environment);
  if (!table) {
    if (mIfExists) return;
    throw xTableError(ERR_TABLE_NOT_FOUND, mName.c_str());
  }
  CollectLinkedConstraints(*table);
  mConstraints.clear();
}

void Node_DropTable::Execute(SqlEnvironment& environment, Node_Explain*) {
  smart_ptr<I_Table> table = FindTable(environment);
  if (!table) {
    if (mIfExists) return;
    throw xTableError(ERR_TABLE_NOT_FOUND, mName.c_str());
  }
  I_Database& database = *environment.get_Database();
  // Collected again: the links may have changed since the preparation.
  CollectLinkedConstraints(*table);
  // A view not compiled yet has told no table what it reads.
  RecordUncompiledViewsNaming(environment, *table);
  CheckTableDroppable(database, *table);
  try {
    for (smart_ptr<I_Constraint> const& constraint : mConstraints) {
      I_FieldEx* field = constraint->get_FieldCount() != 0 ? constraint->get_Field(1) : nullptr;
      I_Table* holder = field ? field->get_TablePtr() : nullptr;
      auto* constraints =
          holder ? static_cast<I_Constrainable*>(holder->QueryInterface(I_Constrainable::kInterfaceId))
                 : nullptr;
      if (constraints) constraints->RemoveConstraint(constraint.get());
    }
    mConstraints.clear();
    database.DropTable(table);
  } catch (xOSFileError const& error) {
    // The files go at once: a file that refused a write left the table half
    // dropped, which nothing takes back. Refusing commits until the database
    // is opened again lets the rollback journal give back the last commit's
    // state.
    RefuseCommitsAfterFileFailure(&database, error);
    throw;
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

}  // namespace tqr::zsql
