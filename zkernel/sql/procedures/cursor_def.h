// A cursor declared in a block (DECLARE name CURSOR FOR ...): its query or
// the variable that holds the query's text, the cursor while it is open and
// the environment it was declared in. The block lists its declarations in
// every statement environment it makes, and OPEN, FETCH and CLOSE find one
// by name there or in an enclosing environment.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/statements/i_sql_node.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::zsql {

class SqlEnvironment;

class CursorDef final : public UnknownImpl<I_Unknown> {
 public:
  CursorDef();
  ~CursorDef() override;
  CursorDef(CursorDef const&) = delete;
  CursorDef& operator=(CursorDef const&) = delete;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  String mName;
  // A dynamic cursor's text variable; null for a static one.
  smart_ptr<I_ENode> mTextVariable;
  // The static query, or the statement parsed at the last OPEN.
  smart_ptr<I_SqlNode> mStatement;
  // Null while closed.
  smart_ptr<I_Cursor> mOpenCursor;
  // Where the static query runs: the block's environment it was declared
  // in, or the one of its last preparation at OPEN. The block's is not
  // owned (the block that owns the declaration owns it too).
  SqlEnvironment* mDeclaringEnvironment = nullptr;
  std::unique_ptr<SqlEnvironment> mPreparedEnvironment;
  // The static query as written and the declaring environment as it was
  // before the query was prepared in it: OPEN prepares a fresh copy of the
  // query in a fresh copy of the environment when the query waits for its
  // table or the schema changed since it was prepared (a field it reads
  // modified, its table made anew), so that it never runs over fields that
  // are gone.
  smart_ptr<I_SqlNode> mWritten;
  std::unique_ptr<SqlEnvironment> mWrittenEnvironment;
  // The schema stamp of the declaring environment when the query was
  // prepared.
  uint64_t mSchemaStamp = 0;
  // The preparations that a later one replaced: they stay with the
  // declaration, so that nothing they referred to goes earlier than it
  // would have without the change.
  std::vector<smart_ptr<I_SqlNode>> mRetired;
  std::vector<std::unique_ptr<SqlEnvironment>> mRetiredEnvironments;
  // The schema stamp when the cursor was opened, or when FETCH last found
  // its columns still the tables' own.
  uint64_t mOpenSchemaStamp = 0;
  // The static query reads a table that an earlier statement of the block
  // makes: it is prepared at OPEN, and then stays prepared.
  bool mWaiting = false;
};

// The declarations of one block, in order.
class CursorDefs final : public UnknownImpl<I_Unknown> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  std::vector<smart_ptr<CursorDef>> mItems;
};

// The declaration of the name, in the environment or the nearest enclosing
// one that has it; xDBError ERR_DB_IDENTIFIER_NOT_FOUND with the name when
// none has. Names compare as the database compares identifiers.
CursorDef& FindCursorDef(SqlEnvironment& environment, String const& name);

// The declarations an environment lists; null when it lists none.
CursorDefs* CursorDefsOf(SqlEnvironment const& environment);

}  // namespace tqr::zsql
