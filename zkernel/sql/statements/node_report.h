// REPORT project.report FROM source USING query [AS format] [PAGES first TO
// last] [ENCODE BASE64] [EXECUTE script] [WITH name = value, ...]: renders a
// report of a registered project over the data the source and the query
// give, into a one-row result "Report_Result", through the same routines as
// SELECT ... FOR REPORT (render/for_results.h). The report library lies
// outside the system: the project answers the report, the report takes the
// parameters and the script and prints itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_zproject.h"

namespace tqr::zsql {

class Node_Report final : public SqlNode {
 public:
  struct Request {
    String projectName;
    String reportName;
    smart_ptr<I_ENode> source;
    smart_ptr<I_ENode> query;
    // 0 pdf, 1 html, 2 odt, 3 svg, 4 jpg, 5 png.
    int32_t format = 0;
    smart_ptr<I_ENode> firstPage;
    smart_ptr<I_ENode> lastPage;
    bool encodeBase64 = false;
    smart_ptr<I_ENode> script;
    std::vector<String> parameterNames;
    smart_ptr<ArrayOfENodes> parameterValues;
  };

  explicit Node_Report(Request request);
  // Everything but the project and the report, which the copy finds again.
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // The project is found (FindReportProject: the format, the name), the
  // operands prepared; the parameters must pair up (xCardinalitySQLError
  // ERR_TOO_FEW_VALUES or ERR_TOO_MUCH_VALUES), each with a name and a
  // value (xDataSQLError ERR_NULL_VALUE_NOT_ALLOWED).
  void PreprocessSql(SqlEnvironment& environment) override;
  // The project makes the report (none: xReportError
  // ERR_REPORT_NOT_FOUND_IN_PROJECT), which takes the parameters and a
  // script that is not empty, then prints into the result.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Request mRequest;
  smart_ptr<I_ZProject> mProject;
  smart_ptr<I_ZReport> mReport;
};

smart_ptr<I_SqlNode> CreateNode_Report(std::string const& projectName, std::string const& reportName,
                                       smart_ptr<I_ENode> source, smart_ptr<I_ENode> query, int32_t format,
                                       smart_ptr<I_ENode> firstPage, smart_ptr<I_ENode> lastPage,
                                       bool encodeBase64, smart_ptr<I_ENode> script,
                                       std::vector<String> parameterNames,
                                       smart_ptr<ArrayOfENodes> parameterValues);

}  // namespace tqr::zsql
