#include "zkernel/sql/procedures/cursor_def.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

CursorDef::CursorDef() = default;

CursorDef::~CursorDef() {
  // The cursor reads the tables its environment holds: it goes first.
  mOpenCursor = nullptr;
  mDeclaringEnvironment = nullptr;
  mPreparedEnvironment.reset();
  mRetiredEnvironments.clear();
  mWrittenEnvironment.reset();
}

INTERFACE_ITEM const* CursorDef::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
  return kTable;
}

INTERFACE_ITEM const* CursorDefs::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
  return kTable;
}

CursorDefs* CursorDefsOf(SqlEnvironment const& environment) {
  return dynamic_cast<CursorDefs*>(environment.mCursorDeclarations.get());
}

CursorDef& FindCursorDef(SqlEnvironment& environment, String const& name) {
  for (Environment* level = &environment; level; level = level->get_Parent()) {
    auto* sql = dynamic_cast<SqlEnvironment*>(level);
    CursorDefs* list = sql ? CursorDefsOf(*sql) : nullptr;
    if (!list) continue;
    I_DatabaseEx* database = sql->mSqlDatabase ? sql->mSqlDatabase->get_DatabaseObject() : nullptr;
    const bool exact = database && database->get_IdentsCaseSensitive();
    for (smart_ptr<CursorDef> const& cursor : list->mItems)
      if (StringCompare(cursor->mName, name, exact) == 0) return *cursor;
  }
  throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, name.c_str());
}

}  // namespace tqr::zsql
