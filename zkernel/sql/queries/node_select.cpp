#include "zkernel/sql/queries/node_select.h"

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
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
  }
  if (mForJson && mXmlMode != kXmlNone)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "'FOR JSON' can not be mixed with 'FOR XML'");
  // The renderings of the result forms are not built yet: refused before
  // anything runs rather than answered with the plain result.
  if (mForReport) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FOR REPORT");
  if (mXmlMode != kXmlNone) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FOR XML");
  if (mForJson) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FOR JSON");
  if (mQuery) mQuery->PreprocessSql(environment);
  if (auto* select = dynamic_cast<Node_QuerySelect*>(mQuery.get())) select->KeepResultForReruns();
}

void Node_Select::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  if (mQuery) mQuery->Execute(environment, entry ? entry.get() : explain);
  if (entry) {
    entry->mRows = RecordCountOf(environment.mResultCursor.get());
    entry->mHasRows = true;
    entry->Finish(String(u"SELECT"));
  }
}

void Node_Select::ResetCachedResults() {
  if (mQuery) mQuery->ResetCachedResults();
}

}  // namespace tqr::zsql
