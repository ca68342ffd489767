// DECLARE name CURSOR FOR query (static) or FOR variable (dynamic: the
// variable holds the query text, parsed at every OPEN), OPEN, FETCH and
// CLOSE. A declaration is closed or open; the end of the data shows only as
// xCursorError ERR_CURSOR_WRONG_POSITION, which a handler can name.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/procedures/cursor_def.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

class Node_CursorDef final : public SqlNode {
 public:
  // Either the query or the variable's name.
  Node_CursorDef(String name, smart_ptr<I_SqlNode> query, String variable)
      : mName(std::move(name)), mQuery(std::move(query)), mVariableName(std::move(variable)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // A dynamic cursor's variable that is not found: xDBError
  // ERR_DB_IDENTIFIER_NOT_FOUND.
  void PreprocessSql(SqlEnvironment& environment) override;
  // Releases a cursor left open.
  void ResetCachedResults() override;

  CursorDef* get_CursorDef() const { return mDefinition.get(); }
  bool get_IsStatic() const { return mQuery != nullptr; }
  // The declaration of a static query whose table is not there yet: the
  // declaration is made in `environment` and the query waits for OPEN.
  void DeclareWaiting(SqlEnvironment& environment);

 private:
  void MakeDefinition(SqlEnvironment& environment);
  // The query as written and the environment before the query's
  // preparation, for the preparations at OPEN.
  void KeepWritten(SqlEnvironment& environment);

  String mName;
  smart_ptr<I_SqlNode> mQuery;
  String mVariableName;
  smart_ptr<CursorDef> mDefinition;
};

// OPEN and CLOSE.
class Node_CursorOpenClose final : public SqlNode {
 public:
  Node_CursorOpenClose(bool open, String name) : mOpen(open), mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_CursorOpenClose(mOpen, mName); }
  void Print(I_OStream& stream) override;
  // OPEN of an open cursor: xCursorError ERR_CURSOR_ALREADY_OPENED; CLOSE of
  // a closed one: ERR_CURSOR_ALREADY_CLOSED.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  void Open(SqlEnvironment& environment, CursorDef& cursor, Node_Explain* explain);
  // The static query prepared afresh from its written form.
  static void PrepareAgain(CursorDef& cursor);

  bool mOpen;
  String mName;
};

class Node_CursorFetch final : public SqlNode {
 public:
  // The orientations as numbered in the statement's grammar.
  enum EOrientation : int32_t {
    kNone = 0,
    kNext = 1,
    kPrior = 2,
    kFirst = 3,
    kLast = 4,
    kAbsolute = 5,
    kRelative = 6,
    kForward = 7,
    kBackward = 8
  };

  Node_CursorFetch(String name, int32_t orientation, int64_t count, smart_ptr<VariableName_List> into)
      : mName(std::move(name)), mOrientation(orientation), mCount(count), mInto(std::move(into)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  // Of a closed cursor: ERR_CURSOR_ALREADY_CLOSED; a move that fails:
  // ERR_CURSOR_WRONG_POSITION naming the move, the variables unchanged.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  int32_t mOrientation;
  int64_t mCount;
  smart_ptr<VariableName_List> mInto;
  smart_ptr<ArrayOfENodes> mVariables;
};

}  // namespace tqr::zsql
