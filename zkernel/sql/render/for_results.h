// The results of FOR JSON, FOR XML and FOR REPORT, and of the REPORT
// statement: a one-row, one-column result table that holds the rendered
// result ("JSON_Result", "XML_Result" or "Report_Result"), shown by a new
// cursor that replaces the statement's result cursor and owns the table. A
// step that fails leaves the result cursor as it was.
//
// A report is printed by a report project of the outside report library,
// found by name among the registered projects. Only the formats pdf, html
// and jpg are available. A project name is a plain name: one that names
// another folder (a path separator, "." or "..") is refused, so that a
// server connection only ever opens a project file of its own project
// folder.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/printing/i_zreport.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_zproject.h"

namespace tqr {
class Node_Explain;
}

namespace tqr::zsql {

class SqlEnvironment;

// The report output kinds handed to the report library, by report format
// (0 pdf, 1 html, 2 odt, 3 svg, 4 jpg, 5 png); 0 for any other format.
int32_t ReportOutputKind(int32_t format);

// FOR XML's refusal of a repeated column name, unless the fields become
// elements: RAW (mode 1) refuses any two columns of one name, AUTO (mode 2)
// two that come from the same table of a join (xXMLParserError
// ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE with the name).
void CheckXmlColumnNames(I_Table& source, int32_t mode, bool elements);

// The one-record tables: the text field is NULL when the rendering is empty
// (FOR XML with a mode other than RAW and AUTO).
smart_ptr<I_Table> MakeXmlResultTable(SqlEnvironment& environment, smart_ptr<I_Table> source, int32_t mode,
                                      bool elements, bool cdata);
smart_ptr<I_Table> MakeJsonResultTable(SqlEnvironment& environment, smart_ptr<I_Table> source);

// A cursor over the result table, with the environment's cursor settings,
// becomes the environment's final result cursor and owns the table.
void ReplaceResultCursor(SqlEnvironment& environment, smart_ptr<I_Table> result, Node_Explain* explain);

// The registered project of the name: xFeatureError ERR_FEATURE_NOT_SUPPORTED
// "Report format is not available" for a format other than pdf, html and
// jpg; xReportError ERR_PROJECT_NOT_FOUND with the name for a project that
// is not registered or whose name is no plain name. A server connection that
// does not use the project yet first opens the file name + ".zsp".
smart_ptr<I_ZProject> FindReportProject(int32_t format, String const& projectName);

// Prints the report (the pages of the two expressions, each 0 when absent)
// and shows the document in the environment's result cursor: its Base64 text
// with line breaks, the bytes as text for html, else a BLOB. No report is
// xReportError ERR_REPORT_NOT_FOUND_IN_PROJECT with the report's and the
// project's names. The buffer goes back to the report whatever happens.
void RunReportToResult(SqlEnvironment& environment, Node_Explain* explain, I_ZReport* report,
                       String const& reportName, int32_t format, I_ENode* firstPage, I_ENode* lastPage,
                       bool base64, String const& projectName);

// The statement text before its FOR REPORT clause, found with the SQL
// scanner so that literals and comments do not count; the whole text when
// it has none.
String TextBeforeForReport(String const& text);

}  // namespace tqr::zsql
