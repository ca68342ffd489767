#include "zkernel/sql/statements/node_report.h"

#include <utility>

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/render/for_results.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

// An operand's value as text; NULL gives the empty text.
String ReportOperandText(I_ENode* node) {
  if (!node) return String();
  String text = node->get_String(0, -1);
  return node->get_IsNull() ? String() : text;
}

void PrepareReportOperand(smart_ptr<I_ENode>& node, SqlEnvironment& environment) {
  if (!node) return;
  if (smart_ptr<I_ENode> replacement = node->Preprocess(&environment)) node = std::move(replacement);
}

void PrintReportOperand(I_OStream& stream, I_ENode* node) {
  if (node)
    PrintParsedNode(stream, node);
  else
    PrintNodeText(stream, "nullptr");
}

}  // namespace

Node_Report::Node_Report(Request request) : mRequest(std::move(request)) {
  if (!mRequest.parameterValues) mRequest.parameterValues = new ArrayOfENodes();
}

smart_ptr<I_Node> Node_Report::Clone() const {
  Request copy;
  copy.projectName = mRequest.projectName;
  copy.reportName = mRequest.reportName;
  NodeCloneRegistries& clones = GetNodeCloneRegistries();
  clones.CloneNode(copy.source, mRequest.source.get());
  clones.CloneNode(copy.query, mRequest.query.get());
  copy.format = mRequest.format;
  clones.CloneNode(copy.firstPage, mRequest.firstPage.get());
  clones.CloneNode(copy.lastPage, mRequest.lastPage.get());
  copy.encodeBase64 = mRequest.encodeBase64;
  clones.CloneNode(copy.script, mRequest.script.get());
  copy.parameterNames = mRequest.parameterNames;
  copy.parameterValues = new ArrayOfENodes();
  for (uint32_t i = 1; i <= mRequest.parameterValues->get_Count(); ++i) {
    smart_ptr<I_ENode> value;
    clones.CloneNode(value, mRequest.parameterValues->get_ItemAt(i).get());
    copy.parameterValues->AddItem(value);
  }
  return new Node_Report(std::move(copy));
}

void Node_Report::Print(I_OStream& stream) {
  PrintNodeText(stream, "Report");
  stream.IndentRight();
  PrintNodeText(stream, mRequest.projectName);
  PrintNodeText(stream, mRequest.reportName);
  PrintReportOperand(stream, mRequest.source.get());
  PrintReportOperand(stream, mRequest.query.get());
  String format;
  format << mRequest.format;
  PrintNodeText(stream, format);
  PrintReportOperand(stream, mRequest.firstPage.get());
  PrintReportOperand(stream, mRequest.lastPage.get());
  if (mRequest.encodeBase64) PrintNodeText(stream, "EncodeBase64 = 1");
  PrintReportOperand(stream, mRequest.script.get());
  for (String const& name : mRequest.parameterNames) PrintNodeText(stream, name);
  for (uint32_t i = 1; i <= mRequest.parameterValues->get_Count(); ++i)
    PrintReportOperand(stream, mRequest.parameterValues->get_ItemAt(i).get());
  stream.IndentLeft();
}

void Node_Report::PreprocessSql(SqlEnvironment& environment) {
  mProject = FindReportProject(mRequest.format, mRequest.projectName);
  PrepareReportOperand(mRequest.source, environment);
  PrepareReportOperand(mRequest.query, environment);
  PrepareReportOperand(mRequest.firstPage, environment);
  PrepareReportOperand(mRequest.lastPage, environment);
  PrepareReportOperand(mRequest.script, environment);
  uint32_t const names = static_cast<uint32_t>(mRequest.parameterNames.size());
  uint32_t const values = mRequest.parameterValues->get_Count();
  if (values < names) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  if (values > names) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  for (uint32_t i = 1; i <= values; ++i) {
    smart_ptr<I_ENode>& value = mRequest.parameterValues->get_ItemAt(i);
    if (mRequest.parameterNames[i - 1].isEmpty() || !value) throw xDataSQLError(ERR_NULL_VALUE_NOT_ALLOWED);
    PrepareReportOperand(value, environment);
  }
}

void Node_Report::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  if (!mProject) throw xReportError(ERR_PROJECT_NOT_FOUND, mRequest.projectName.c_str());
  String const source = ReportOperandText(mRequest.source.get());
  String const query = ReportOperandText(mRequest.query.get());
  mReport = mProject->MakeNewReport(mRequest.reportName, source, query, environment.get_BindValues());
  if (!mReport)
    throw xReportError(ERR_REPORT_NOT_FOUND_IN_PROJECT, mRequest.reportName.c_str(),
                       mRequest.projectName.c_str());
  for (uint32_t i = 1; i <= mRequest.parameterValues->get_Count(); ++i)
    mReport->SetParameterValue(mRequest.parameterNames[i - 1],
                               ReportOperandText(mRequest.parameterValues->get_ItemAt(i).get()));
  if (String const script = ReportOperandText(mRequest.script.get()); !script.isEmpty())
    mReport->RunScript(script);
  RunReportToResult(environment, entry ? entry.get() : explain, mReport.get(), mRequest.reportName,
                    mRequest.format, mRequest.firstPage.get(), mRequest.lastPage.get(), mRequest.encodeBase64,
                    mRequest.projectName);
  if (!entry) return;
  entry->mRows = RecordCountOf(environment.mResultCursor.get());
  entry->mHasRows = true;
  entry->Finish(String(u"REPORT"));
}

smart_ptr<I_SqlNode> CreateNode_Report(std::string const& projectName, std::string const& reportName,
                                       smart_ptr<I_ENode> source, smart_ptr<I_ENode> query, int32_t format,
                                       smart_ptr<I_ENode> firstPage, smart_ptr<I_ENode> lastPage,
                                       bool encodeBase64, smart_ptr<I_ENode> script,
                                       std::vector<String> parameterNames,
                                       smart_ptr<ArrayOfENodes> parameterValues) {
  Node_Report::Request request;
  request.projectName = String(projectName.data(), static_cast<int>(projectName.size()), "UTF-8");
  request.reportName = String(reportName.data(), static_cast<int>(reportName.size()), "UTF-8");
  request.source = std::move(source);
  request.query = std::move(query);
  request.format = format;
  request.firstPage = std::move(firstPage);
  request.lastPage = std::move(lastPage);
  request.encodeBase64 = encodeBase64;
  request.script = std::move(script);
  request.parameterNames = std::move(parameterNames);
  request.parameterValues = std::move(parameterValues);
  return smart_ptr<I_SqlNode>(new Node_Report(std::move(request)));
}

}  // namespace tqr::zsql
