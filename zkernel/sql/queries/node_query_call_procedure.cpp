#include "zkernel/sql/queries/node_query_call_procedure.h"

#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_QueryCallProcedure::Node_QueryCallProcedure(smart_ptr<Node_CallProcedureDef> call)
    : mCall(std::move(call)) {}

Node_QueryCallProcedure::Node_QueryCallProcedure(Node_QueryCallProcedure const& other)
    : I_Unknown(other), Node_QueryExpr(other) {
  GetNodeCloneRegistries().CloneParsedNode(mCall, other.mCall.get());
}

smart_ptr<I_Node> Node_QueryCallProcedure::Clone() const {
  return new Node_QueryCallProcedure(*this);
}

void Node_QueryCallProcedure::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "CALL PROC");
  stream.IndentRight();
  if (mCall) mCall->Print(stream);
  stream.IndentLeft();
}

void Node_QueryCallProcedure::DoPreprocessSql(SqlEnvironment& environment) {
  ++tPreparedUdfCalls;
  if (mCall) mCall->PreprocessSql(environment);
}

void Node_QueryCallProcedure::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  // A body that leaves no cursor must not hand on one from before it.
  environment.mResultCursor = nullptr;
  environment.mResultFinal = false;
  if (mCall) mCall->Execute(environment, explain);
  if (environment.mResultCursor && !environment.mResultFinal &&
      (mDeferOrderBy || mSortOrder || mLimitRows != -1))
    CopyToShapedResult(environment, explain);
  mResult = environment.mResultCursor;
  if (entry) {
    entry->mRows = RecordCountOf(mResult.get());
    entry->mHasRows = true;
    entry->Finish(String(u"Select from SP"));
  }
}

void Node_QueryCallProcedure::CopyToShapedResult(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<I_Table> shown = environment.mResultCursor->get_Table();
  if (!shown || ExactFirstCast<Table_Indirect>(shown.get())) return;
  environment.mResultCursor = smart_ptr<I_Cursor>(
      MakeCursorOwningCopy(environment, *shown, environment.mViewRefusingRepeatedNames, explain).get());
}

}  // namespace tqr::zsql
