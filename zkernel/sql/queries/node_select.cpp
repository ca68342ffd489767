#include "zkernel/sql/queries/node_select.h"

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/render/for_results.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_Select::Node_Select(smart_ptr<Node_QueryExpr> query) : mQuery(std::move(query)) {}

Node_Select::Node_Select(Node_Select const& other)
    : I_Unknown(other),
      SqlNode(other),
      mXmlMode(other.mXmlMode),
      mForJson(other.mForJson),
      mXmlElements(other.mXmlElements),
      mXmlCData(other.mXmlCData),
      mForReport(other.mForReport),
      mProjectName(other.mProjectName),
      mReportName(other.mReportName),
      mReportFormat(other.mReportFormat),
      mPagesFrom(other.mPagesFrom),
      mPagesTo(other.mPagesTo),
      mEncodeBase64(other.mEncodeBase64) {
  GetNodeCloneRegistries().CloneParsedNode(mQuery, other.mQuery.get());
}

smart_ptr<I_Node> Node_Select::Clone() const {
  return new Node_Select(*this);
}

void Node_Select::Print(I_OStream& stream) {
  PrintNodeText(stream, "Select");
  stream.IndentRight();
  if (mQuery) mQuery->Print(stream);
  stream.IndentLeft();
}

void Node_Select::put_Report(String projectName, String reportName, int32_t format,
                             smart_ptr<I_ENode> pagesFrom, smart_ptr<I_ENode> pagesTo, bool encodeBase64) {
  mForReport = true;
  mProjectName = std::move(projectName);
  mReportName = std::move(reportName);
  mReportFormat = format;
  mPagesFrom = std::move(pagesFrom);
  mPagesTo = std::move(pagesTo);
  mEncodeBase64 = encodeBase64;
}

void Node_Select::PreprocessSql(SqlEnvironment& environment) {
  if (mForReport) {
    if (mXmlMode != kXmlNone)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "'FOR XML' can not be mixed with 'FOR REPORT'");
    if (mForJson)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "'FOR JSON' can not be mixed with 'FOR REPORT'");
    if (mPagesFrom)
      if (smart_ptr<I_ENode> replacement = mPagesFrom->Preprocess(&environment))
        mPagesFrom = std::move(replacement);
    if (mPagesTo)
      if (smart_ptr<I_ENode> replacement = mPagesTo->Preprocess(&environment))
        mPagesTo = std::move(replacement);
    mProject = FindReportProject(mReportFormat, mProjectName);
    mReportQueryText = TextBeforeForReport(environment.mQueryText);
  }
  if (mForJson && mXmlMode != kXmlNone)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "'FOR JSON' can not be mixed with 'FOR XML'");
  mCallsUdf = PreparesUdfCall([&] {
    if (mQuery) mQuery->PreprocessSql(environment);
  });
  // A rendered result is made anew at each run, so the query's own result
  // is not kept for the next one; a tree that runs once has none.
  if (environment.mRunsOnce) return;
  if (auto* select = ExactCast<Node_QuerySelect>(mQuery.get()); select && !get_HasResultForm())
    select->KeepResultForReruns();
}

// Inlined into Execute: the plain query pays for no call of its own.
[[gnu::always_inline]] inline void Node_Select::ExecuteQuery(SqlEnvironment& environment,
                                                             Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  if (mQuery) {
    mQuery->Execute(environment, entry ? entry.get() : explain);
    // The environment holds the result: the statement kept for its next run
    // holds none of its own.
    mQuery->get_Result();
  }
  if (environment.mResultCursor && get_HasResultForm())
    RenderResult(environment, entry ? entry.get() : explain);
  if (entry) {
    entry->mRows = RecordCountOf(environment.mResultCursor.get());
    entry->mHasRows = true;
    entry->Finish(String(u"SELECT"));
  }
}

void Node_Select::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  if (mCallsUdf) [[unlikely]] {
    ExecuteAsOne(environment, explain);
    return;
  }
  ExecuteQuery(environment, explain);
}

void Node_Select::ExecuteAsOne(SqlEnvironment& environment, Node_Explain* explain) {
  // The functions' statements may change tables, and a failure of the
  // query takes that back: so every row is drawn now, inside the statement,
  // not as its reader moves on.
  StRunningStatement running(environment);
  RunAsOneQuery([&] {
    ExecuteQuery(environment, explain);
    DrawEveryRow(environment.mResultCursor.get());
  });
}

void Node_Select::RenderResult(SqlEnvironment& environment, Node_Explain* explain) {
  if (mXmlMode != kXmlNone) {
    smart_ptr<I_Table> source = environment.mResultCursor->get_Table();
    if (!source) return;
    CheckXmlColumnNames(*source, mXmlMode, mXmlElements);
    ReplaceResultCursor(environment,
                        MakeXmlResultTable(environment, source, mXmlMode, mXmlElements, mXmlCData), explain);
  } else if (mForJson) {
    smart_ptr<I_Table> source = environment.mResultCursor->get_Table();
    if (!source) return;
    ReplaceResultCursor(environment, MakeJsonResultTable(environment, source), explain);
  } else if (mForReport) {
    smart_ptr<I_Cursor> shown = environment.mResultCursor;
    if (auto* cursor = dynamic_cast<Cursor*>(shown.get())) cursor->put_Query(mReportQueryText);
    mReport = mProject ? mProject->MakeReport(mReportName, shown) : nullptr;
    RunReportToResult(environment, explain, mReport.get(), mReportName, mReportFormat, mPagesFrom.get(),
                      mPagesTo.get(), mEncodeBase64, mProjectName);
  }
}

void DrawEveryRow(I_Cursor* cursor) {
  // A volatile column keeps what it drew for each record; reading the
  // first record again draws nothing new.
  if (!cursor || !cursor->FirstRecord()) return;
  while (cursor->NextRecord()) {
  }
  cursor->FirstRecord();
}

void Node_Select::ResetCachedResults() {
  if (mQuery) mQuery->ResetCachedResults();
}

}  // namespace tqr::zsql
