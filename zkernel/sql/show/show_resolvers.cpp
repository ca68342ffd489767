#include "zkernel/sql/show/show_resolvers.h"

#include <optional>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/sql/tables/table_resolution.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr::zsql {
namespace {

void RequireOpen(I_DatabaseEx& database) {
  if (database.get_IsOpen()) return;
  smart_ptr<I_Location> location = database.get_Location();
  throw xOSFileError(ERR_OS_FILE_NOT_OPEN,
                     location ? location->get_Path().c_str() : database.get_Name().c_str());
}

I_DatabaseEx* AsDatabaseEx(I_Database* database) {
  return dynamic_cast<I_DatabaseEx*>(database);
}

}  // namespace

String ResolveShowName(SqlEnvironment& environment, String const& written) {
  if (written.isEmpty()) return written;
  if (written[0] == u'@') {
    // Read without making the variable: a name is no assignment.
    std::optional<String> text = FindUserVariableValue(written);
    return text ? *text : written;
  }
  smart_ptr<I_ENode> variable = FindVariable(environment, written);
  if (!variable) return written;
  // The value is read first: reading it tells whether it is NULL.
  String text = variable->get_String(0, -1);
  return variable->get_IsNull() ? written : text;
}

bool WaitsForItsValue(SqlEnvironment& environment, String const& written) {
  return !written.isEmpty() && written[0] != u'@' && PreparingBlock() &&
         FindVariable(environment, written) != nullptr;
}

I_DatabaseEx& ResolveShowDatabase(SqlEnvironment& environment, String const& name) {
  if (name.isEmpty()) {
    I_DatabaseEx* own = AsDatabaseEx(environment.get_Database());
    if (!own) throw xDBError(ERR_DB_NOT_FOUND, u"");
    return *own;
  }
  String const used = ResolveShowName(environment, name);
  I_DatabaseEx* database = AsDatabaseEx(DatabaseManager::get_DatabaseManager()->get_Database(used.c_str()));
  if (!database) throw xDBError(ERR_DB_NOT_FOUND, used.c_str());
  return *database;
}

smart_ptr<I_Table> ResolveShowTable(I_DatabaseEx& database, String const& name, SqlEnvironment& environment) {
  RequireOpen(database);
  String const used = ResolveShowName(environment, name);
  I_Table* table = database.FindTable(used);
  if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, used.c_str());
  return smart_ptr<I_Table>(table);
}

void ResolveShowTableOrView(SqlEnvironment& environment, String const& name, I_DatabaseEx& database,
                            smart_ptr<I_Table>& table, smart_ptr<I_View>& view) {
  RequireOpen(database);
  FindTableAndView(database, ResolveShowName(environment, name), table, view);
}

smart_ptr<I_Link> ResolveShowLink(I_DatabaseEx& database, String const& name, SqlEnvironment& environment) {
  RequireOpen(database);
  String const used = ResolveShowName(environment, name);
  smart_ptr<I_Link> link = database.get_Link(used);
  if (!link) throw xLinkError(ERR_LINK_NOT_FOUND, used.c_str());
  return link;
}

smart_ptr<I_StoredProcedure> ResolveShowProcedure(I_DatabaseEx& database, String const& name,
                                                  SqlEnvironment& environment) {
  RequireOpen(database);
  String const used = ResolveShowName(environment, name);
  smart_ptr<I_StoredProcedure> procedure = database.get_Procedure(used);
  if (!procedure) throw xStoredProcedureError(ERR_SP_NOT_FOUND, used.c_str());
  return procedure;
}

smart_ptr<I_Trigger> ResolveShowTrigger(I_DatabaseEx& database, String const& name,
                                        SqlEnvironment& environment) {
  RequireOpen(database);
  String const used = ResolveShowName(environment, name);
  smart_ptr<I_Trigger> trigger = database.get_Trigger(used);
  if (!trigger) throw xTriggerError(ERR_TRIGGER_NOT_FOUND, used.c_str());
  return trigger;
}

smart_ptr<I_IndexStyle> ResolveShowIndexStyle(I_DatabaseEx& database, String const& name,
                                              SqlEnvironment& environment) {
  RequireOpen(database);
  String const used = ResolveShowName(environment, name);
  smart_ptr<I_IndexStyle> style = database.get_IndexStyle(used);
  if (!style) throw xIndexStyleError(ERR_INDEX_NOT_FOUND, used.c_str());
  return style;
}

smart_ptr<I_Index> ResolveShowIndex(I_DatabaseEx& database, String const& name, SqlEnvironment& environment) {
  RequireOpen(database);
  String const used = ResolveShowName(environment, name);
  smart_ptr<I_Index> index = database.get_Index(used);
  if (!index) throw xIndexError(ERR_INDEX_NOT_FOUND, used.c_str());
  return index;
}

I_Constraint& ResolveShowConstraint(I_Table& table, String const& name, SqlEnvironment& environment) {
  String const used = ResolveShowName(environment, name);
  auto* constrainable = dynamic_cast<I_Constrainable*>(&table);
  I_Constraint* constraint = constrainable ? constrainable->get_ConstraintByName(used) : nullptr;
  if (!constraint) throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, table.get_Name().c_str(), used.c_str());
  return *constraint;
}

smart_ptr<Sequence> ResolveShowSequence(I_DatabaseEx& database, String const& name,
                                        SqlEnvironment& environment) {
  RequireOpen(database);
  String const used = ResolveShowName(environment, name);
  smart_ptr<Sequence> sequence = database.get_Sequence(used);
  if (!sequence) throw xSequenceError(ERR_SEQUENCE_NOT_FOUND, used.c_str());
  return sequence;
}

smart_ptr<I_Type> ResolveShowType(I_DatabaseEx& database, String const& name, SqlEnvironment& environment) {
  RequireOpen(database);
  String const used = ResolveShowName(environment, name);
  smart_ptr<I_Type> type = database.get_Type(used);
  if (!type) throw xTypeError(ERR_TYPE_NOT_FOUND, used.c_str());
  return type;
}

}  // namespace tqr::zsql
