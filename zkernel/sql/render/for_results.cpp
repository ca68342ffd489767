#include "zkernel/sql/render/for_results.h"

#include <memory>
#include <vector>

#include "ZSQLTokenTypes.hpp"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/parser/token_list.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/render/table_json.h"
#include "zkernel/sql/render/table_xml.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zshared/foundation/encoding/base64.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/fields/field_creation.h"
#include "zshared/values/sql/project_manager.h"
#include "zshared/values/sql/render/xml_forms.h"

namespace tqr::zsql {
namespace {

constexpr uint32_t kResultSegmentSize = 256;

// One record whose text field holds the text, or NULL for an empty one.
smart_ptr<I_Table> MakeTextResultTable(SqlEnvironment& environment, I_Table* source, char16_t const* column,
                                       String const& text) {
  smart_ptr<I_Table> target = CreateTemporaryResultTable(source, *environment.get_Database());
  smart_ptr<I_Field> field = CreateTextField(target, String(column), kResultSegmentSize, 1);
  target->SetBlank(kValueAccess_ForAdd);
  if (!text.isEmpty()) field->get_Value()->put_String(text);
  target->AddRecord();
  return target;
}

// Frees the report's buffer on every exit.
class StReportBuffer {
 public:
  explicit StReportBuffer(I_ZReport& report) : mReport(report) {}
  ~StReportBuffer() { Free(); }
  StReportBuffer(StReportBuffer const&) = delete;
  StReportBuffer& operator=(StReportBuffer const&) = delete;
  void Free() {
    if (mBuffer) mReport.FreeBuffer(mBuffer);
    mBuffer = nullptr;
  }

  char* mBuffer = nullptr;
  uint32_t mSize = 0;

 private:
  I_ZReport& mReport;
};

bool IsPlainProjectName(String const& name) {
  if (name.isEmpty() || name == String(u".") || name == String(u"..")) return false;
  char16_t const* units = name.c_str();
  for (int i = 0; i < name.length(); ++i)
    if (units[i] == u'/' || units[i] == u'\\' || units[i] == u':' || units[i] < 0x20) return false;
  return true;
}

int32_t PageNumber(I_ENode* page) {
  return page ? page->get_Long(0) : 0;
}

}  // namespace

int32_t ReportOutputKind(int32_t format) {
  switch (format) {
    case 0:
      return 3;
    case 1:
      return 4;
    case 2:
      return 5;
    case 3:
      return 6;
    case 4:
      return 101;
    case 5:
      return 102;
    default:
      return 0;
  }
}

void CheckXmlColumnNames(I_Table& source, int32_t mode, bool elements) {
  if (elements) return;
  uint16_t const count = source.get_FieldCount();
  std::vector<smart_ptr<I_Field>> columns;
  // Compared as written: two names that are no XML names may be escaped
  // into one ("a b" and "a_x0020_b").
  std::vector<String> written;
  for (uint16_t i = 1; i <= count; ++i) {
    columns.push_back(source.get_Field(i));
    written.emplace_back();
    if (columns.back()) AppendXmlElementName(columns.back()->get_Name(), written.back());
  }
  for (size_t i = 0; i < columns.size(); ++i)
    for (size_t j = i + 1; j < columns.size(); ++j) {
      if (!columns[i] || !columns[j] || written[i] != written[j]) continue;
      if (mode == 2 && XmlAutoTableOfColumn(source, *columns[i]) != XmlAutoTableOfColumn(source, *columns[j]))
        continue;
      throw xXMLParserError(ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE, written[i].c_str());
    }
}

smart_ptr<I_Table> MakeXmlResultTable(SqlEnvironment& environment, smart_ptr<I_Table> source, int32_t mode,
                                      bool elements, bool cdata) {
  I_Table* shown = source.get();
  smart_ptr<Dumper_XML_Table_To_String> dumper(new Dumper_XML_Table_To_String(
      smart_ptr<ArrayOfTableOrAlias>(&environment.get_Tables()), std::move(source), elements, cdata));
  if (mode == 1)
    dumper->BuildRawXML();
  else if (mode == 2)
    dumper->BuildAutoXML();
  return MakeTextResultTable(environment, shown, u"XML_Result", dumper->GetBuffer());
}

smart_ptr<I_Table> MakeJsonResultTable(SqlEnvironment& environment, smart_ptr<I_Table> source) {
  I_Table* shown = source.get();
  smart_ptr<Dumper_JSON_Table_To_String> dumper(new Dumper_JSON_Table_To_String(
      smart_ptr<ArrayOfTableOrAlias>(&environment.get_Tables()), std::move(source)));
  dumper->Build_JSON_(true);
  return MakeTextResultTable(environment, shown, u"JSON_Result", dumper->GetBuffer());
}

void ReplaceResultCursor(SqlEnvironment& environment, smart_ptr<I_Table> result, Node_Explain* explain) {
  smart_ptr<Cursor> cursor(new Cursor(environment.mSqlDatabase, result, environment.mCursorLocation,
                                      environment.mLockType, environment.mCursorDirection,
                                      environment.mQueryText, smart_ptr<Node_Explain>(explain)));
  cursor->put_OwnsTable(result);
  InitResultCursor(*cursor, false);
  environment.mResultCursor = smart_ptr<I_Cursor>(cursor.get());
  environment.mResultFinal = true;
}

smart_ptr<I_ZProject> FindReportProject(int32_t format, String const& projectName) {
  if (format != 0 && format != 1 && format != 4)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Report format is not available");
  if (!IsPlainProjectName(projectName)) throw xReportError(ERR_PROJECT_NOT_FOUND, projectName.c_str());
  if (I_ClientHandler* handler = GetClientContext()->ClientHandler)
    if (!handler->IsProjectInUse(projectName)) handler->UseProject(projectName + String(u".zsp"));
  I_ZProject* project = ProjectManager::get_ProjectManager()->get_Project(projectName.c_str());
  if (!project) throw xReportError(ERR_PROJECT_NOT_FOUND, projectName.c_str());
  return smart_ptr<I_ZProject>(project);
}

void RunReportToResult(SqlEnvironment& environment, Node_Explain* explain, I_ZReport* report,
                       String const& reportName, int32_t format, I_ENode* firstPage, I_ENode* lastPage,
                       bool base64, String const& projectName) {
  if (!report) throw xReportError(ERR_REPORT_NOT_FOUND_IN_PROJECT, reportName.c_str(), projectName.c_str());
  int32_t const kind = ReportOutputKind(format);
  int32_t const last = PageNumber(lastPage);
  int32_t const first = PageNumber(firstPage);
  StReportBuffer document(*report);
  report->PrintToBuffer(document.mBuffer, document.mSize, kind, first, last);
  if (!document.mBuffer) document.mSize = 0;

  I_Database& database = *environment.get_Database();
  smart_ptr<I_Table> result =
      database.CreateTable(String(), kTblResultTable,
                           document.mSize > kResultTableInMemoryBytes ? kStorage_Disk : kStorage_RAM, 0);
  if (base64 || format == 1) {
    smart_ptr<I_Field> field = CreateTextField(result, String(u"Report_Result"), kResultSegmentSize, 1);
    result->SetBlank(kValueAccess_ForAdd);
    if (document.mSize != 0) {
      if (base64)
        field->get_Value()->put_String(DataToBase64(document.mBuffer, document.mSize, true));
      else
        field->get_Value()->put_String(document.mBuffer, document.mBuffer + document.mSize);
      document.Free();
    }
  } else {
    smart_ptr<I_Field> field = CreateBLOBField(result, String(u"Report_Result"), kResultSegmentSize, 1);
    result->SetBlank(kValueAccess_ForAdd);
    if (document.mSize != 0) {
      auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kInterfaceId));
      if (!blob) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "BLOB field without its data face");
      blob->WriteData(document.mBuffer, document.mSize);
      document.Free();
    }
  }
  result->AddRecord();
  ReplaceResultCursor(environment, std::move(result), explain);
}

String TextBeforeForReport(String const& text) {
  std::string utf8;
  Utf16ToUtf8(std::u16string_view(text.c_str() ? text.c_str() : u"", static_cast<size_t>(text.length())),
              utf8);
  ZLexerWithAllocator lexer;
  lexer.put_SqlString(utf8.data(), utf8.data() + utf8.size());
  lexer.GetAllTokens();
  std::vector<ZToken*> const& tokens = lexer.get_Tokens();
  for (size_t i = 1; i + 1 < tokens.size(); ++i) {
    if (tokens[i]->type != ZSQLTokenTypes::LITERAL_for ||
        tokens[i + 1]->type != ZSQLTokenTypes::LITERAL_report)
      continue;
    ZToken const& previous = *tokens[i - 1];
    // Positions count UTF-16 units from 1.
    int64_t const end = static_cast<int64_t>(previous.position) - 1 +
                        static_cast<int64_t>(previous.byteLength) - previous.extraBytes;
    if (end > 0 && end <= text.length()) return String(text.c_str(), static_cast<int>(end));
    break;
  }
  return text;
}

}  // namespace tqr::zsql
