// The result forms of a SELECT statement: two forms together are refused
// before anything runs, and FOR REPORT prints through a registered project
// (a stand-in here for the outside report library) into a one-row result
// whose kind follows the format and the Base64 switch. The REPORT statement
// prints through the same routine, its report made from a source and a
// query text, with parameters and a script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/client_handler_stub.h"
#include "support/kernel_environment.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/queries/node_select.h"
#include "zkernel/sql/statements/node_report.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/sql_test_database.h"
#include "zshared/foundation/encoding/base64.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/project_manager.h"
#include "zshared/values/sql/query_result.h"

namespace tqr::zsql::test {
namespace select_node_test {
namespace {

TEST(SelectResultForms, TwoFormsAreRefusedWhenPrepared) {
  struct Case {
    char const* name;
    int32_t xml;
    bool json;
    bool report;
    char const* message;
  } const cases[] = {
      {"xml and report", Node_Select::kXmlRaw, false, true,
       "\"'FOR XML' can not be mixed with 'FOR REPORT'\" is not supported."},
      {"json and report", Node_Select::kXmlNone, true, true,
       "\"'FOR JSON' can not be mixed with 'FOR REPORT'\" is not supported."},
      {"json and xml", Node_Select::kXmlAuto, true, false,
       "\"'FOR JSON' can not be mixed with 'FOR XML'\" is not supported."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Node_Select> select(new Node_Select(nullptr));
    select->mXmlMode = c.xml;
    select->mForJson = c.json;
    if (c.report) select->put_Report(String(u"p"), String(u"r"), Node_Select::kPdf, nullptr, nullptr, false);
    SqlEnvironment environment(nullptr, String(u"select"), nullptr, nullptr);
    try {
      select->PreprocessSql(environment);
      ADD_FAILURE() << "prepared";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()), c.message);
    }
  }
}

// What the stand-in report saw and did.
struct ReportLog {
  std::string query;
  uint32_t rows = 0;
  int32_t kind = -1;
  int32_t first = -1;
  int32_t last = -1;
  int freed = 0;
  // What the REPORT statement gave.
  std::string source;
  std::vector<std::string> parameters;
  std::vector<std::string> scripts;
};

class StandInReport final : public UnknownImpl<I_ZReport> {
 public:
  StandInReport(ReportLog& log, std::string document, bool fails)
      : mLog(log), mDocument(std::move(document)), mFails(fails) {}
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }
  String get_DesignPaperFormat() const override { return String(u"A4"); }
  bool get_PaperOrientationLandscape() const override { return false; }
  void PrintToBuffer(char*& buffer, uint32_t& size, int32_t kind, int32_t first, int32_t last) override {
    mLog.kind = kind;
    mLog.first = first;
    mLog.last = last;
    buffer = new char[mDocument.size() + 1];
    std::memcpy(buffer, mDocument.data(), mDocument.size());
    size = static_cast<uint32_t>(mDocument.size());
    if (mFails) throw xReportError(ERR_REPORT_PRINTER, "out of paper");
  }
  void FreeBuffer(char* buffer) override {
    delete[] buffer;
    ++mLog.freed;
  }
  void SetParameterValue(const String& name, const String& value) override {
    mLog.parameters.push_back(std::string(name.getBufferUtf8()) + "=" + value.getBufferUtf8());
  }
  void RunScript(const String& script) override { mLog.scripts.push_back(script.getBufferUtf8()); }

 private:
  ReportLog& mLog;
  std::string mDocument;
  bool mFails;
};

class StandInProject final : public UnknownImpl<I_ZProject> {
 public:
  StandInProject(ReportLog& log, std::string document, bool fails)
      : mLog(log), mDocument(std::move(document)), mFails(fails) {}
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }
  const String& get_Name() const override { return mName; }
  bool get_IsOpen() const override { return true; }
  bool get_IsRemote() const override { return false; }
  void Close() override {}
  smart_ptr<I_ZReport> MakeReport(const String& name, smart_ptr<I_Cursor> cursor) override {
    if (name != String(u"sales")) return nullptr;
    mLog.query = cursor->get_Query().getBufferUtf8();
    mLog.rows = cursor->get_RecordCount();
    return smart_ptr<I_ZReport>(new StandInReport(mLog, mDocument, mFails));
  }
  smart_ptr<I_ZReport> MakeNewReport(const String& name, const String& source, const String& query,
                                     ArrayOfSmartPtrs<smart_ptr<I_Value>> const*) override {
    if (name != String(u"sales")) return nullptr;
    mLog.source = source.getBufferUtf8();
    mLog.query = query.getBufferUtf8();
    return smart_ptr<I_ZReport>(new StandInReport(mLog, mDocument, mFails));
  }

 private:
  String mName{u"shop.zsp"};
  ReportLog& mLog;
  std::string mDocument;
  bool mFails;
};

class ForReport : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase->SqlExecute(String(u"CREATE TABLE t (a LONG)"));
    mDatabase->SqlExecute(String(u"INSERT INTO t VALUES (1), (2), (3)"));
  }
  void TearDown() override {
    if (mProject) ProjectManager::get_ProjectManager()->UnRegisterProject(mProject.get());
  }
  void Register(std::string document, bool fails = false) {
    mProject = new StandInProject(mLog, std::move(document), fails);
    ProjectManager::get_ProjectManager()->RegisterProject(mProject.get());
  }
  smart_ptr<I_Cursor> Select(std::u16string const& text) {
    return mDatabase->SqlSelect(String(text.c_str()), kCursor_Server, kLock_NoLocks, kDirection_Random,
                                nullptr);
  }

  SqlTestDatabase mDatabase;
  ReportLog mLog;
  smart_ptr<StandInProject> mProject;
};

TEST_F(ForReport, ThePrintedDocumentBecomesTheOneRowOfTheResult) {
  std::string const document = std::string("%PDF") + std::string(60, 'x');
  struct Case {
    char const* name;
    char16_t const* clause;
    int32_t kind;
    uint32_t type;
    std::string expected;
    int32_t first;
    int32_t last;
  } const cases[] = {
      {"pdf by default", u"", 3, kTypeBLOB, document, 0, 0},
      {"jpg with pages", u" AS jpg PAGES 2 TO 4", 101, kTypeBLOB, document, 2, 4},
      {"html as text", u" AS html", 4, kTypeText, document, 0, 0},
      {"Base64 with line breaks", u" ENCODE BASE64", 3, kTypeText,
       DataToBase64(document.data(), static_cast<uint32_t>(document.size()), true).getBufferUtf8(), 0, 0},
  };
  Register(document);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    mLog = ReportLog();
    std::u16string const query = u"SELECT a FROM t WHERE a > 1";
    smart_ptr<I_Cursor> cursor = Select(query + u" FOR REPORT shop.sales" + c.clause);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(mLog.query, "SELECT a FROM t WHERE a > 1") << "the report sees the query without its clause";
    EXPECT_EQ(mLog.rows, 2u);
    EXPECT_EQ(mLog.kind, c.kind);
    EXPECT_EQ(mLog.first, c.first);
    EXPECT_EQ(mLog.last, c.last);
    EXPECT_EQ(mLog.freed, 1);
    ASSERT_EQ(cursor->get_FieldCount(), 1u);
    EXPECT_EQ(cursor->get_RecordCount(), 1u);
    ASSERT_TRUE(cursor->FirstRecord());
    smart_ptr<I_Field> field = cursor->get_Field(1);
    EXPECT_EQ(std::string(field->get_Name().getBufferUtf8()), "Report_Result");
    ASSERT_EQ(field->get_Type(), c.type);
    std::string got;
    if (c.type == kTypeBLOB) {
      auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kInterfaceId));
      ASSERT_NE(blob, nullptr);
      got.resize(blob->get_DataSize());
      blob->ReadData(got.data(), static_cast<uint32_t>(got.size()));
    } else {
      got = field->get_Value()->get_String(-1).getBufferUtf8();
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(ForReport, AnEmptyDocumentStillGivesOneBlankRow) {
  Register(std::string());
  smart_ptr<I_Cursor> cursor = Select(u"SELECT a FROM t FOR REPORT shop.sales ENCODE BASE64");
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->get_RecordCount(), 1u);
  ASSERT_TRUE(cursor->FirstRecord());
  EXPECT_TRUE(cursor->get_Field(1)->get_Value()->get_String(-1).isEmpty());
}

TEST_F(ForReport, FailuresNameTheReportAndGiveTheBufferBack) {
  Register("%PDF", true);
  try {
    Select(u"SELECT a FROM t FOR REPORT shop.missing");
    ADD_FAILURE() << "an unknown report printed";
  } catch (xReportError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_REPORT_NOT_FOUND_IN_PROJECT);
    EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()),
              "Report with name \"missing\" is not found in project \"shop\".");
  }
  try {
    Select(u"SELECT a FROM t FOR REPORT shop.sales");
    ADD_FAILURE() << "a failed print gave a result";
  } catch (xReportError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_REPORT_PRINTER);
  }
  EXPECT_EQ(mLog.freed, 1) << "the buffer of a failed print goes back to the report";
}

TEST_F(ForReport, TheReportStatementPrintsTheReportItsProjectMakes) {
  std::string const document = std::string("%PDF") + std::string(40, 'y');
  struct Case {
    char const* name;
    char16_t const* text;
    int32_t kind;
    uint32_t type;
    std::vector<std::string> parameters;
    std::vector<std::string> scripts;
    int32_t first;
    int32_t last;
  } const cases[] = {
      {"pdf by default", u"REPORT shop.sales FROM 'src' USING 'SELECT a FROM t'", 3, kTypeBLOB, {}, {}, 0, 0},
      {"html as text with pages",
       u"REPORT shop.sales FROM 'src' USING 'SELECT a FROM t' AS html PAGES 2 TO 3",
       4,
       kTypeText,
       {},
       {},
       2,
       3},
      {"parameters and a script",
       u"REPORT shop.sales FROM 'src' USING 'SELECT a FROM t' AS jpg EXECUTE 'run()' WITH x = 'one', y = "
       u"'two'",
       101,
       kTypeBLOB,
       {"x=one", "y=two"},
       {"run()"},
       0,
       0},
      {"an empty script is not run",
       u"REPORT shop.sales FROM 'src' USING 'SELECT a FROM t' EXECUTE ''",
       3,
       kTypeBLOB,
       {},
       {},
       0,
       0},
      {"Base64",
       u"REPORT shop.sales FROM 'src' USING 'SELECT a FROM t' AS pdf ENCODE BASE64",
       3,
       kTypeText,
       {},
       {},
       0,
       0},
  };
  Register(document);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    mLog = ReportLog();
    smart_ptr<QueryResult> result = mDatabase->SqlQuery(String(c.text));
    ASSERT_TRUE(result);
    smart_ptr<I_Cursor> cursor = result->get_AsCursor();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(mLog.source, "src");
    EXPECT_EQ(mLog.query, "SELECT a FROM t");
    EXPECT_EQ(mLog.kind, c.kind);
    EXPECT_EQ(mLog.first, c.first);
    EXPECT_EQ(mLog.last, c.last);
    EXPECT_EQ(mLog.parameters, c.parameters);
    EXPECT_EQ(mLog.scripts, c.scripts);
    EXPECT_EQ(mLog.freed, 1);
    ASSERT_EQ(cursor->get_RecordCount(), 1u);
    ASSERT_TRUE(cursor->FirstRecord());
    smart_ptr<I_Field> field = cursor->get_Field(1);
    EXPECT_EQ(std::string(field->get_Name().getBufferUtf8()), "Report_Result");
    EXPECT_EQ(field->get_Type(), c.type);
  }
}

TEST_F(ForReport, TheReportStatementNamesAReportItsProjectLacks) {
  Register("%PDF");
  try {
    mDatabase->SqlQuery(String(u"REPORT shop.missing FROM 'src' USING 'q'"));
    ADD_FAILURE() << "an unknown report printed";
  } catch (xReportError const& error) {
    EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()),
              "Report with name \"missing\" is not found in project \"shop\".");
  }
  EXPECT_EQ(mLog.freed, 0) << "nothing was printed";
}

TEST_F(ForReport, TheReportStatementPairsEachParameterNameWithAValue) {
  Register("%PDF");
  auto text = [](char16_t const* chars) {
    smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 8, nullptr));
    value->put_String(String(chars));
    return MakeConstNodeFromValue(value);
  };
  struct Case {
    char const* name;
    std::vector<String> names;
    std::vector<smart_ptr<I_ENode>> values;
    uint32_t code;
  } const cases[] = {
      {"a name without its value", {String(u"x"), String(u"y")}, {text(u"1")}, ERR_TOO_FEW_VALUES},
      {"a value without its name", {String(u"x")}, {text(u"1"), text(u"2")}, ERR_TOO_MUCH_VALUES},
      {"an empty name", {String()}, {text(u"1")}, ERR_NULL_VALUE_NOT_ALLOWED},
      {"a missing value", {String(u"x")}, {nullptr}, ERR_NULL_VALUE_NOT_ALLOWED},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ArrayOfENodes> values(new ArrayOfENodes());
    for (smart_ptr<I_ENode> const& value : c.values) values->AddItem(value);
    smart_ptr<I_SqlNode> node = CreateNode_Report("shop", "sales", text(u"src"), text(u"q"), 0, nullptr,
                                                  nullptr, false, nullptr, c.names, values);
    SqlEnvironment environment(nullptr, String(u"report"), nullptr, nullptr);
    try {
      node->PreprocessSql(environment);
      ADD_FAILURE() << "prepared";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
    }
  }
}

// A server connection that opens projects as they are asked for.
class ProjectOpeningHandler final : public tqr::test::ClientHandlerStub {
 public:
  bool IsProjectInUse(String const& name) override {
    asked.push_back(name.getBufferUtf8());
    return false;
  }
  void UseProject(String const& fileName) override { opened.push_back(fileName.getBufferUtf8()); }

  std::vector<std::string> asked;
  std::vector<std::string> opened;
};

TEST_F(ForReport, AServerConnectionOpensOnlyPlainProjectFilesOfItsFolder) {
  Register("%PDF");
  ProjectOpeningHandler handler;
  tqr::test::Serving serving(&handler);
  Select(u"SELECT a FROM t FOR REPORT shop.sales");
  EXPECT_EQ(handler.opened, (std::vector<std::string>{"shop.zsp"}));
  for (char16_t const* sql :
       {u"SELECT a FROM t FOR REPORT \"../shop\".sales", u"SELECT a FROM t FOR REPORT \"a/b\".sales",
        u"SELECT a FROM t FOR REPORT \"..\".sales"}) {
    SCOPED_TRACE(String(sql).getBufferUtf8());
    try {
      Select(sql);
      ADD_FAILURE() << "a path was taken for a project";
    } catch (xReportError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_PROJECT_NOT_FOUND);
    }
  }
  EXPECT_EQ(handler.opened, (std::vector<std::string>{"shop.zsp"})) << "no other file was opened";
}

}  // namespace
}  // namespace select_node_test
}  // namespace tqr::zsql::test
