// A query used as a statement: its query expression and the result forms FOR
// JSON, FOR XML and FOR REPORT. The result forms are read into the node and
// checked against each other; rendering them is not built yet, so a statement
// that asks for one is refused when it is prepared, naming the form.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/strings/string.h"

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

 private:
  Node_Select(Node_Select const& other);
};

}  // namespace tqr::zsql
