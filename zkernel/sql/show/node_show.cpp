#include "zkernel/sql/show/node_show.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/show/show_resolvers.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

void Node_Show::PrepareQuery(SqlEnvironment&) {}

void Node_Show::PrintTitleAndName(I_OStream& stream, char const* title, String const& name) {
  PrintNodeText(stream, title);
  if (name.isEmpty()) return;
  stream.IndentRight();
  PrintNodeText(stream, name);
  stream.IndentLeft();
}

bool Node_Show::ShowsColumnsOnly(SqlEnvironment& environment, ShowLayout layout,
                                 std::initializer_list<String> names) {
  for (String const& name : names)
    if (WaitsForItsValue(environment, name)) {
      MakeRows(layout);
      return true;
    }
  return false;
}

void Node_Show::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xDBError(ERR_DB_NOT_FOUND, u"");
  String const name = MakeUniqueTmpTableName(*database, -database->PeekNextTableID(true));
  mResultTable = nullptr;
  mResultTable = database->CreateTable(name, kTblResultTable, kStorage_RAM, kTableStorage_Separate);
  try {
    CreateResult(environment, explain);
  } catch (...) {
    // A result that could not be filled leaves no table in the database.
    smart_ptr<I_Table> failed = std::move(mResultTable);
    database->DropTable(failed);
    throw;
  }
  MakeResultCursor(environment);
}

void Node_Show::MakeResultCursor(SqlEnvironment& environment) {
  smart_ptr<Cursor> cursor = MakeCursorOwningTable(environment, mResultTable, nullptr);
  environment.mResultCursor = smart_ptr<I_Cursor>(cursor.get());
}

}  // namespace tqr::zsql

namespace tqr::zsql {

void Node_Show::MakeSortedResultCursor(SqlEnvironment& environment, char16_t const* column) {
  if (!environment.mSqlDatabase)
    TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "a SHOW statement without an SQL database");
  String text(u"SELECT * FROM ");
  text += mResultTable->get_Name();
  text += String(u" ORDER BY ");
  text += String(column);
  smart_ptr<I_Cursor> cursor =
      environment.mSqlDatabase->SqlSelect(text, kCursor_Client, kLock_NoLocks, kDirection_ForwardOnly);
  if (!cursor) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "the sorted SHOW result left no cursor");
  cursor->put_OwnsTable(mResultTable);
  environment.mResultCursor = cursor;
}

}  // namespace tqr::zsql
