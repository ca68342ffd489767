#include "zkernel/sql/procedures/cursor_statements.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/variables/enode_indirect.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/procedures/node_block.h"
#include "zkernel/sql/procedures/variable_statements.h"
#include "zkernel/sql/queries/node_select.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

void UseCursorSettings(SqlEnvironment& environment) {
  environment.mCursorLocation = kCursor_Client;
  environment.mLockType = kLock_ReadOnly;
  environment.mCursorDirection = kDirection_Random;
}

void PrintCursorStatement(I_OStream& stream, char const* title, String const& name) {
  PrintNodeText(stream, title);
  stream.IndentRight();
  PrintNodeText(stream, name);
  stream.IndentLeft();
}

// After a change of the schema since the cursor opened (or since the last
// FETCH looked), every column it shows must still be its table's.
void CheckColumnsStillShown(SqlEnvironment& environment, CursorDef& definition) {
  uint64_t const stamp = environment.get_SchemaStamp();
  if (stamp == definition.mOpenSchemaStamp) return;
  if (smart_ptr<I_Field> column = FirstColumnGone(*definition.mOpenCursor)) {
    String what(u"FETCH from cursor ");
    what << definition.mName << String(u" after a change of its column ") << column->get_Name();
    String instead(u"CLOSE ");
    instead << definition.mName << String(u", then OPEN ") << definition.mName;
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_ADV, what.c_str(), instead.c_str());
  }
  definition.mOpenSchemaStamp = stamp;
}

// A FETCH assigns its whole row or nothing of it: each value is converted
// into its variable's declared type before the first is assigned, so that
// one a variable cannot hold fails with every variable as it was.
void AssignWholeRow(I_Table& cursor, ArrayOfENodes const& variables) {
  std::vector<smart_ptr<I_ENode>> row = RowAsConstants(cursor, variables.get_Count());
  for (uint32_t i = 1; i <= variables.get_Count(); ++i)
    if (auto const* variable = dynamic_cast<ENode_Indirect const*>(variables.get_ItemAt(i).get()))
      row[i - 1] = variable->AsDeclared(row[i - 1]);
  for (uint32_t i = 1; i <= variables.get_Count(); ++i)
    if (I_ENode* variable = variables.get_ItemAt(i).get()) variable->Assign(row[i - 1]);
}

String PositionText(int64_t position) {
  String text(u"put_Position( ");
  text.addLLong(position);
  text += String(u")");
  return text;
}

}  // namespace

// ---- DECLARE CURSOR

smart_ptr<I_Node> Node_CursorDef::Clone() const {
  smart_ptr<SqlNode> query;
  if (auto const* node = dynamic_cast<SqlNode const*>(mQuery.get()))
    GetNodeCloneRegistries().CloneParsedNode(query, node);
  return new Node_CursorDef(mName, smart_ptr<I_SqlNode>(query.get()), mVariableName);
}

void Node_CursorDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "Declare Cursor");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  if (auto* node = dynamic_cast<SqlNode*>(mQuery.get())) node->Print(stream);
  PrintNodeText(stream, mVariableName);
  stream.IndentLeft();
}

void Node_CursorDef::MakeDefinition(SqlEnvironment& environment) {
  mDefinition = new CursorDef();
  mDefinition->mName = mName;
  mDefinition->mDeclaringEnvironment = &environment;
}

void Node_CursorDef::KeepWritten(SqlEnvironment& environment) {
  smart_ptr<SqlNode> written;
  if (auto const* node = dynamic_cast<SqlNode const*>(mQuery.get()))
    GetNodeCloneRegistries().CloneParsedNode(written, node);
  if (!written) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  mDefinition->mWritten = smart_ptr<I_SqlNode>(written.get());
  mDefinition->mWrittenEnvironment = std::make_unique<SqlEnvironment>(environment);
}

void Node_CursorDef::DeclareWaiting(SqlEnvironment& environment) {
  MakeDefinition(environment);
  KeepWritten(environment);
  mDefinition->mStatement = mQuery;
  mDefinition->mWaiting = true;
}

void Node_CursorDef::PreprocessSql(SqlEnvironment& environment) {
  MakeDefinition(environment);
  if (mQuery) {
    if (auto* select = dynamic_cast<Node_Select*>(mQuery.get()); select && select->mForReport)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_ADV, "Statically defined query",
                          "Dynamic query definition (define some variable with query text)");
    KeepWritten(environment);
    UseCursorSettings(environment);
    mQuery->PreprocessSql(environment);
    mDefinition->mStatement = mQuery;
    mDefinition->mSchemaStamp = environment.get_SchemaStamp();
    return;
  }
  mDefinition->mTextVariable = FindVariable(environment, mVariableName);
  if (!mDefinition->mTextVariable) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mVariableName.c_str());
}

void Node_CursorDef::ResetCachedResults() {
  if (mDefinition) mDefinition->mOpenCursor = nullptr;
}

// ---- OPEN, CLOSE

void Node_CursorOpenClose::Print(I_OStream& stream) {
  PrintCursorStatement(stream, mOpen ? "Procedure Cursor Open" : "Procedure Cursor Close", mName);
}

void Node_CursorOpenClose::PrepareAgain(CursorDef& cursor) {
  // A try that fails leaves the query as it was: the next OPEN tries again
  // from the query as it was written.
  smart_ptr<SqlNode> query;
  if (auto const* written = dynamic_cast<SqlNode const*>(cursor.mWritten.get()))
    GetNodeCloneRegistries().CloneParsedNode(query, written);
  if (!query || !cursor.mWrittenEnvironment) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  auto prepared = std::make_unique<SqlEnvironment>(*cursor.mWrittenEnvironment);
  UseCursorSettings(*prepared);
  // The environment starts with what the statements before the cursor used,
  // which one of them may have dropped since: only what the query adds is
  // new, and still there.
  size_t const inherited = prepared->get_GoodsUsed().size();
  query->PreprocessSql(*prepared);
  if (cursor.mStatement) cursor.mRetired.push_back(std::move(cursor.mStatement));
  cursor.mStatement = smart_ptr<I_SqlNode>(query.get());
  cursor.mSchemaStamp = prepared->get_SchemaStamp();
  if (cursor.mPreparedEnvironment) {
    cursor.mPreparedEnvironment->mResultCursor = nullptr;
    cursor.mRetiredEnvironments.push_back(std::move(cursor.mPreparedEnvironment));
  }
  cursor.mPreparedEnvironment = std::move(prepared);
  cursor.mDeclaringEnvironment = cursor.mPreparedEnvironment.get();
  cursor.mWaiting = false;
  StLateUses::Tell(cursor.mDeclaringEnvironment->get_GoodsUsed(), inherited);
}

void Node_CursorOpenClose::Open(SqlEnvironment& environment, CursorDef& cursor, Node_Explain* explain) {
  if (cursor.mOpenCursor) throw xCursorError(ERR_CURSOR_ALREADY_OPENED, mName.c_str());
  cursor.mOpenSchemaStamp = environment.get_SchemaStamp();
  if (!cursor.mTextVariable) {
    if (cursor.mWritten && cursor.mDeclaringEnvironment &&
        (cursor.mWaiting || cursor.mDeclaringEnvironment->get_SchemaStamp() != cursor.mSchemaStamp))
      PrepareAgain(cursor);
    // The query runs where it was prepared: its tables are listed there.
    SqlEnvironment& declaring = cursor.mDeclaringEnvironment ? *cursor.mDeclaringEnvironment : environment;
    UseCursorSettings(declaring);
    declaring.mResultCursor = nullptr;
    if (cursor.mStatement) cursor.mStatement->Execute(declaring, explain);
    cursor.mOpenCursor = std::move(declaring.mResultCursor);
    declaring.mResultCursor = nullptr;
    return;
  }
  String text = cursor.mTextVariable->get_String(0, -1);
  if (cursor.mTextVariable->get_IsNull()) text = String();
  smart_ptr<I_SqlNode> statement;
  {
    StSqlParserLease parser;
    statement = parser->ParseSingleCommand(environment.mSqlDatabase, text);
  }
  if (!statement) throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
  cursor.mStatement = statement;
  // The text's tables are no part of the routine that runs it.
  StLateUses const apart(nullptr);
  SqlEnvironment run(environment);
  run.mCursorDeclarations = environment.mCursorDeclarations;
  run.put_Parent(environment.get_Parent());
  run.mQueryText = text;
  UseCursorSettings(run);
  run.mNode = statement;
  run.Prepare();
  statement->Execute(run, explain);
  cursor.mOpenCursor = std::move(run.mResultCursor);
}

void Node_CursorOpenClose::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"CURSOR"), mName);
  CursorDef& cursor = FindCursorDef(environment, mName);
  if (mOpen) {
    Open(environment, cursor, entry.get());
  } else {
    if (!cursor.mOpenCursor) throw xCursorError(ERR_CURSOR_ALREADY_CLOSED, mName.c_str());
    cursor.mOpenCursor = nullptr;
  }
  if (entry) entry->Finish(String(mOpen ? u"Open cursor" : u"Close cursor"));
}

// ---- FETCH

smart_ptr<I_Node> Node_CursorFetch::Clone() const {
  smart_ptr<VariableName_List> into;
  GetNodeCloneRegistries().CloneParsedNode(into, mInto.get());
  return new Node_CursorFetch(mName, mOrientation, mCount, into);
}

void Node_CursorFetch::Print(I_OStream& stream) {
  PrintNodeText(stream, "Procedure Cursor Fetch");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValue(stream, mOrientation, "orientation");
  PrintNodeValue(stream, mCount, "count");
  PrintParsedNode(stream, mInto.get());
  stream.IndentLeft();
}

void Node_CursorFetch::PreprocessSql(SqlEnvironment& environment) {
  static std::vector<String> const kNoNames;
  mVariables = FindAssignedVariables(environment, mInto ? mInto->get_Names() : kNoNames);
}

void Node_CursorFetch::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"CURSOR"), mName);
  CursorDef& definition = FindCursorDef(environment, mName);
  if (!definition.mOpenCursor) throw xCursorError(ERR_CURSOR_ALREADY_CLOSED, mName.c_str());
  CheckColumnsStillShown(environment, definition);
  I_Cursor& cursor = *definition.mOpenCursor;
  if (mVariables) CheckTargetCardinality(cursor, *mVariables, false);
  bool moved = true;
  String move;
  switch (mOrientation) {
    case kNext:
    case kForward:
      moved = cursor.NextRecord();
      move = String(u"NextRecord");
      break;
    case kPrior:
    case kBackward:
      moved = cursor.PrevRecord();
      move = String(u"PrevRecord");
      break;
    case kFirst:
      moved = cursor.FirstRecord();
      move = String(u"FirstRecord");
      break;
    case kLast:
      moved = cursor.LastRecord();
      move = String(u"Last");
      break;
    case kAbsolute: {
      const auto target = static_cast<uint32_t>(mCount);
      moved = cursor.put_Position(target);
      move = PositionText(target);
      break;
    }
    case kRelative: {
      // A target past the positions a cursor can have is past its end, not
      // one counted round to the first rows.
      const int64_t target = static_cast<int64_t>(cursor.get_Position()) + mCount;
      moved = target >= 0 && target <= std::numeric_limits<uint32_t>::max() &&
              cursor.put_Position(static_cast<uint32_t>(target));
      move = PositionText(target);
      break;
    }
    default:
      // No move, but the row is read again: what changed it since the
      // cursor came to it shows, and a row gone since is told.
      if (uint32_t const position = cursor.get_Position()) cursor.put_Position(position);
      break;
  }
  if (!moved) throw xCursorError(ERR_CURSOR_WRONG_POSITION, mName.c_str(), move.c_str());
  if (mVariables && mInto) {
    MakeMissingUserVariables(environment, mInto->get_Names(), *mVariables);
    AssignWholeRow(cursor, *mVariables);
  }
  if (entry) entry->Finish(String(u"Fetch cursor"));
}

}  // namespace tqr::zsql
