// The loader of a table's XML dump over outside bytes: damaged and hostile
// documents end in an XML parser error that names the place, elements the
// loader does not know are passed over with their content, and the
// elements it cannot carry are refused rather than dropped.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dump_fixture.h"
#include "support/error_of.h"
#include "support/fts_test_engine.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::ErrorOf;

class LoadTable : public test::DumpFixture {
 protected:
  // Loads the bytes into the table; the error, if any, comes back.
  std::optional<xException> Load(Table& table, std::string const& bytes, char const* encoding = "UTF-8") {
    test::WriteBytes(mFolder / "in.xml", bytes);
    try {
      table.LoadDump(Location("in.xml"), kDumpXml, encoding);
    } catch (xException const& error) {
      return error;
    }
    return std::nullopt;
  }
};

std::string Document(std::string const& records) {
  return "<BaseObject><BaseObjectData Name=\"t\">" + records + "</BaseObjectData></BaseObject>";
}

TEST_F(LoadTable, DamagedOrHostileDocumentsAreRefusedWithTheirPlace) {
  std::string const laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]>" +
      Document("<Record><f n=\"s\">&c;</f></Record>");
  struct Case {
    char const* name;
    std::string bytes;
    char const* encoding;
  };
  std::vector<Case> const cases = {
      {"empty", "", "UTF-8"},
      {"a signature alone", "\xEF\xBB\xBF", "UTF-8"},
      {"not XML", "hello", "UTF-8"},
      {"truncated", "<BaseObject><BaseObjectData Name=\"t\"><Record><f n=\"n\">1", "UTF-8"},
      {"wrong nesting", Document("<Record><f n=\"n\">1</Record></f>"), "UTF-8"},
      {"entity expansion", laughs, "UTF-8"},
      {"a document type alone", "<!DOCTYPE BaseObject>" + Document(""), "UTF-8"},
      {"an undefined entity", Document("<Record><f n=\"s\">&x;</f></Record>"), "UTF-8"},
      {"an external entity",
       "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
           Document("<Record><f n=\"s\">&e;</f></Record>"),
       "UTF-8"},
      {"a huge attribute value",
       Document("<Record><f n=\"" + std::string(3 << 20, 'n') + "\">1</f></Record>"), "UTF-8"},
      {"an f without its name", Document("<Record><f>1</f></Record>"), "UTF-8"},
      {"a field description without its name",
       "<BaseObject><BaseObjectDesc><FieldDesc><Type>Long</Type>"
       "</FieldDesc></BaseObjectDesc></BaseObject>",
       "UTF-8"},
      {"bytes that are no UTF-8", "\xEF\xBB\xBF" + Document("<Record><f n=\"s\">\xFF\xFE</f></Record>"),
       "UTF-8"},
      {"an odd byte in UTF-16", "\xFF\xFE<\0B\0a", "UTF-16"},
      {"UTF-8 read as UTF-16", Document(""), "UTF-16"},
      {"two roots", Document("") + Document(""), "UTF-8"},
      {"a maximal length past the bound",
       "<BaseObject><BaseObjectDesc Name=\"t\"><FieldDesc Name=\"w\"><Type>String</Type>"
       "<MaxLength>2000000000</MaxLength></FieldDesc></BaseObjectDesc></BaseObject>",
       "UTF-8"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Table> table = EveryKind(u"t");
    std::optional<xException> const error = Load(*table, c.bytes, c.encoding);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->get_ErrorCode(), static_cast<uint32_t>(ERR_XML_PARSER_ERROR));
    std::string const message = error->get_Param(1).getBufferUtf8();
    EXPECT_NE(message.find(", line: "), std::string::npos) << message;
    EXPECT_NE(message.find(", position "), std::string::npos) << message;
    mDatabase->DropTable(smart_ptr<I_Table>(table.get()));
  }
}

TEST_F(LoadTable, ThePlaceOfAnErrorIsItsLineAndColumn) {
  smart_ptr<Table> table = EveryKind(u"t");
  std::optional<xException> const error =
      Load(*table, "<BaseObject>\n<BaseObjectData Name=\"t\">\n  <Record></Recor>\n", "UTF-8");
  ASSERT_TRUE(error.has_value());
  std::string const message = error->get_Param(1).getBufferUtf8();
  EXPECT_NE(message.find(", line: 3, position "), std::string::npos) << message;
}

TEST_F(LoadTable, UnknownElementsArePassedOverWithTheirContent) {
  smart_ptr<Table> table = EveryKind(u"t");
  std::optional<xException> const error =
      Load(*table,
           "<!-- a note --><BaseObject><Other><f n=\"n\">9</f><Record/></Other>"
           "<BaseObjectData Name=\"t\"><Zork>1</Zork><Record><f n=\"n\"> 5 </f><g><f n=\"s\">x</f><g/></g>"
           "<f n=\"nothing\">1</f><f n=\"RecID\">77</f></Record></BaseObjectData><?pi data?></BaseObject>");
  EXPECT_FALSE(error.has_value()) << (error ? error->what() : "");
  EXPECT_EQ(Rows(*table), std::vector<std::string>{"5|<null>|<null>|<null>|<null>"});
  // A document whose element is not BaseObject carries nothing.
  EXPECT_FALSE(Load(*table, "<Database><Record/></Database>").has_value());
  EXPECT_EQ(table->get_RecordCount(), 1u);
}

TEST_F(LoadTable, AFullTextIndexIsMadeByTheEngineOverTheNamedFields) {
  struct Case {
    char const* element;
    bool engine;
    uint32_t error;
  };
  for (Case const& c : std::vector<Case>{
           {"<FtsIndex Name=\"f\" FieldCount=\"1\" Field1=\"s\" Analyzer=\"words\" Language=\"en\"/>", false,
            ERR_FEATURE_NOT_SUPPORTED},
           {"<FtsIndex Name=\"f\" FieldCount=\"1\" Field1=\"s\" Analyzer=\"words\" Language=\"en\"/>", true,
            0},
           {"<FtsIndex Name=\"f\" FieldCount=\"1\" Field1=\"s\" Analyzer=\"\" Language=\"\"/>", true, 0},
           {"<FtsIndex Name=\"f\" FieldCount=\"2\" Field1=\"s\" Field2=\"n\" Analyzer=\"icu\" "
            "Language=\"en\"/>",
            true, ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND},
           {"<FtsIndex Name=\"f\" FieldCount=\"1\" Field1=\"zz\" Analyzer=\"a\" Language=\"en\"/>", true,
            ERR_INTERNAL_ERROR},
           {"<FtsIndex Name=\"f\" FieldCount=\"1\" Field1=\"s\" Analyzer=\"a\"/>", true,
            ERR_XML_PARSER_ERROR},
           {"<FtsIndex Name=\"f\" FieldCount=\"4294967295\"/>", true, ERR_XML_PARSER_ERROR}}) {
    SCOPED_TRACE(std::string(c.element) + (c.engine ? " with an engine" : " without an engine"));
    std::optional<test::InstalledFtsEngine> engine;
    std::optional<test::NoFtsEngine> none;
    if (c.engine)
      engine.emplace();
    else
      none.emplace();
    smart_ptr<Table> table = EveryKind(u"t");
    std::optional<xException> const error =
        Load(*table, std::string("<BaseObject><BaseObjectDesc Name=\"t\">") + c.element +
                         "</BaseObjectDesc></BaseObject>");
    EXPECT_EQ(error ? error->get_ErrorCode() : 0u, c.error);
    std::vector<FtsCatalog::Definition> const made = FtsCatalog(table->get_TableStorage()).LoadEntries();
    EXPECT_EQ(made.size(), c.error == 0 ? 1u : 0u);
    if (!made.empty()) {
      EXPECT_EQ(made[0].name, "f");
      EXPECT_EQ(made[0].fieldIds, std::vector<uint16_t>{table->get_FieldByName(String(u"s"))->get_ID()});
      bool const given = std::string(c.element).find("words") != std::string::npos;
      EXPECT_EQ(made[0].analyzer, given ? "words" : "icu");
      EXPECT_EQ(made[0].language, given ? "en" : "root");
    }
    mDatabase->DropTable(smart_ptr<I_Table>(table.get()));
  }
}

TEST_F(LoadTable, AFieldDescriptionCreatesItsFieldOnce) {
  smart_ptr<Table> table = MakeTable(u"t");
  std::string const description =
      "<BaseObject><BaseObjectDesc Name=\"t\"><FieldDesc "
      "Name=\"v\"><Type>VarChar</Type><Nullable>1</Nullable>"
      "<Nullable>0</Nullable><MaxLength>12</MaxLength><DefaultValue>d&amp;&#xA;e</DefaultValue>"
      "<Unknown><MaxLength>99</MaxLength></Unknown></FieldDesc></BaseObjectDesc></BaseObject>";
  ASSERT_FALSE(Load(*table, description).has_value());
  ASSERT_EQ(table->get_FieldCount(), 1u);
  smart_ptr<I_Field> const field = table->get_Field(1);
  smart_ptr<Table> reference = MakeTable(u"reference");
  EXPECT_EQ(
      field->get_Type(),
      reference->CreateField(String(u"v"), kTypeVarChar, 0, test::Options({test::MaxLen(12)}))->get_Type());
  EXPECT_EQ(field->get_MaxLength(), 12u);
  EXPECT_TRUE(field->get_Nullable()) << "a later 0 leaves a flag set";
  ASSERT_TRUE(field->get_DefaultValue());
  EXPECT_EQ(field->get_DefaultValue()->get_String(), String(u"d&\ne")) << "a text keeps its line breaks";
  // Loaded again, the field of that name stays as it is.
  std::string changed = description;
  changed.replace(changed.find("<MaxLength>12"), 13, "<MaxLength>30");
  ASSERT_FALSE(Load(*table, changed).has_value());
  EXPECT_EQ(table->get_FieldCount(), 1u);
  EXPECT_EQ(table->get_Field(1)->get_MaxLength(), 12u);
  // An unknown type name is the field creation's refusal, not a crash.
  std::optional<xException> const error =
      Load(*table,
           "<BaseObject><BaseObjectDesc Name=\"t\"><FieldDesc Name=\"w\"><Type>Nothing</Type>"
           "</FieldDesc></BaseObjectDesc></BaseObject>");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(table->get_FieldCount(), 1u);
}

}  // namespace
}  // namespace tqr
