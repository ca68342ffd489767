// A query used as a statement: its query expression and the result forms FOR
// JSON, FOR XML and FOR REPORT, which replace the query's result cursor by a
// one-row cursor over the rendered result (render/for_results.h). At most one
// form is allowed; FOR REPORT finds its project when it is prepared and makes
// its report anew at each run.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/printing/i_zreport.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_zproject.h"

namespace tqr::zsql {

class Node_Select final : public SqlNode {
 public:
  // FOR XML modes.
  static constexpr int32_t kXmlNone = 0;
  static constexpr int32_t kXmlRaw = 1;
  static constexpr int32_t kXmlAuto = 2;
  // FOR REPORT output formats.
  enum EReportFormat : int32_t { kPdf = 0, kHtml = 1, kOdt = 2, kSvg = 3, kJpg = 4, kPng = 5 };

  explicit Node_Select(smart_ptr<Node_QueryExpr> query);

  smart_ptr<I_Node> Clone() const override;
  // "Select", then the query expression one level deeper.
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void ResetCachedResults() override;

  // The FOR REPORT settings, in one step.
  void put_Report(String projectName, String reportName, int32_t format, smart_ptr<I_ENode> pagesFrom,
                  smart_ptr<I_ENode> pagesTo, bool encodeBase64);

  smart_ptr<Node_QueryExpr> mQuery;
  int32_t mXmlMode = kXmlNone;
  bool mForJson = false;
  bool mXmlElements = false;
  bool mXmlCData = false;
  bool mForReport = false;
  String mProjectName;
  String mReportName;
  int32_t mReportFormat = kPdf;
  smart_ptr<I_ENode> mPagesFrom;
  smart_ptr<I_ENode> mPagesTo;
  bool mEncodeBase64 = false;
  // Found at preparation, made at each run, and the text the report sees;
  // never copied.
  smart_ptr<I_ZProject> mProject;
  smart_ptr<I_ZReport> mReport;
  String mReportQueryText;
  // Whether the query calls a user-defined function: found at preparation.
  bool mCallsUdf = false;

 private:
  Node_Select(Node_Select const& other);
  bool get_HasResultForm() const { return mForReport || mForJson || mXmlMode != kXmlNone; }
  void ExecuteQuery(SqlEnvironment& environment, Node_Explain* explain);
  // The query inside a statement undo, for one that calls functions.
  [[gnu::noinline]] void ExecuteAsOne(SqlEnvironment& environment, Node_Explain* explain);
  void RenderResult(SqlEnvironment& environment, Node_Explain* explain);
};

// Reads every record of the cursor, so that its computed columns are drawn,
// and goes back to the first.
void DrawEveryRow(I_Cursor* cursor);

}  // namespace tqr::zsql
