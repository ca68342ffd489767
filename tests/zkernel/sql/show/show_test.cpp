// What SQL cannot reach of the SHOW statements: the result table behind the
// cursor and its life, names given through user variables, links made by
// the kernel, and the listings of a server connection (a stand-in client
// handler).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "support/client_handler_stub.h"
#include "support/error_of.h"
#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/notification_center.h"
#include "zkernel/base/errors/error_table.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zkernel/catalog/user_types/type_enum.h"
#include "zkernel/faces/schema/i_schema_storable.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/show/show_extensions.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/fields/field_creation.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::test {
namespace show_test {
namespace {

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

// A stand-in server connection whose user is an administrator or not, with
// one backup, two clients (one over TLS), one log file and a log chunk.
class ServerConnection final : public ClientHandlerStub {
 public:
  explicit ServerConnection(bool administrator) : mAdministrator(administrator) {}
  bool get_IsAdministrator() override { return mAdministrator; }
  std::vector<ServerBackupInfo> GetBackups() override {
    return {
        ServerBackupInfo{String(u"2026-01-02 10-00-00"), String(u"/backups/2026-01-02 10-00-00"), 2, 4096}};
  }
  std::vector<ServerClientInfo> GetClientInfos() override {
    ServerClientInfo plain;
    plain.mUid = 7;
    plain.mLogin = String(u"ann");
    plain.mPort = 15432;
    plain.mLoginTime = 1700000000123;
    ServerClientInfo secure = plain;
    secure.mUid = 8;
    secure.mSsl = true;
    secure.mSslCipherBits = 256;
    secure.mSslCipher = String(u"AES256");
    return {plain, secure};
  }
  std::vector<ServerLogFile> GetServerLogFiles() override {
    return {ServerLogFile{String(u"server.log"), 300}};
  }
  ServerLogChunk ReadServerLog(String const& name, uint64_t chunk, uint64_t offset, bool fromEnd) override {
    mRead = Utf8(name) + " " + std::to_string(chunk) + " " + std::to_string(offset) +
            (fromEnd ? " end" : " start");
    return ServerLogChunk{String(u"tail"), 296, 4, 300};
  }

  std::string mRead;

 private:
  bool mAdministrator;
};

class ShowStatements : public DefinitionsTest {
 protected:
  ~ShowStatements() override {
    for (char const* name : mVariables) FindOrCreateUserVariable(nullptr, String(name))->Assign(nullptr);
  }

  smart_ptr<zsql::I_Cursor> Select(std::string const& sql) const {
    return mConnection->SqlSelect(String(sql.c_str()));
  }

  // Column `column` of every row, as text; "NULL" for NULL.
  static std::vector<std::string> Column(zsql::I_Cursor& cursor, uint16_t column) {
    std::vector<std::string> out;
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
      smart_ptr<I_Value> value = cursor.get_Field(column)->get_Value();
      out.push_back(value->get_IsNull() ? std::string("NULL") : Utf8(value->get_String()));
    }
    return out;
  }

  // Each test names its own variables: they live as long as the kernel.
  void SetVariable(char const* name, char const* text) {
    mVariables.push_back(name);
    smart_ptr<I_ENode> value = text ? smart_ptr<I_ENode>(new ENode_Str(String(text))) : nullptr;
    FindOrCreateUserVariable(nullptr, String(name))->Assign(value);
  }

  uint32_t TableCount() const { return Kernel().get_TableCount(); }

 private:
  std::vector<char const*> mVariables;
};

TEST_F(ShowStatements, TheCursorKeepsItsResultTableAfterTheStatementGoes) {
  Run("CREATE TABLE t (a INT, b INT)");
  uint32_t const before = TableCount();
  smart_ptr<zsql::I_Cursor> first = Select("SHOW COLUMNS FROM t");
  smart_ptr<zsql::I_Cursor> second = Select("SHOW COLUMNS FROM t");
  ASSERT_TRUE(first && second);
  // The statements and their nodes are gone; both results still read.
  EXPECT_EQ(Column(*first, 1), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Column(*second, 1), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(TableCount(), before + 2) << "each result stands in a table of the database";
  first = nullptr;
  second = nullptr;
  EXPECT_EQ(TableCount(), before) << "a result table goes with its cursor";
  EXPECT_EQ(ErrorOf([&] { Select("SHOW COLUMNS FROM nosuch"); }), ERR_TABLE_NOT_FOUND);
  EXPECT_EQ(TableCount(), before) << "a failed statement leaves no result table behind";
}

TEST_F(ShowStatements, TwoResultsAliveAtOnceHaveTablesOfTheirOwn) {
  Run("CREATE TABLE tmp_table_1 (n INT)");
  Run("CREATE TABLE tmp_table_2 (n INT)");
  smart_ptr<zsql::I_Cursor> first = Select("SHOW VARIABLES");
  smart_ptr<zsql::I_Cursor> second = Select("SHOW VARIABLES");
  ASSERT_TRUE(first && second);
  std::vector<std::string> names;
  for (uint32_t i = 1; i <= Kernel().get_TableCount(); ++i)
    names.push_back(Utf8(Kernel().get_Table(i)->get_Name()));
  std::vector<std::string> results;
  for (std::string const& name : names)
    if (name.rfind("tmp_table_", 0) == 0 && name != "tmp_table_1" && name != "tmp_table_2")
      results.push_back(name);
  ASSERT_EQ(results.size(), 2u) << "tables: " << ::testing::PrintToString(names);
  EXPECT_NE(results[0], results[1]);
}

TEST_F(ShowStatements, ANameStandsForTheTextOfAUserVariable) {
  Run("CREATE TABLE t (a INT)");
  Run("CREATE TABLE u (x INT, y INT)");
  struct Case {
    char const* value;  // null: the variable holds NULL
    char const* expected;
  };
  for (Case const& c : {Case{"u", "x y"}, Case{"t", "a"}}) {
    SCOPED_TRACE(c.value);
    SetVariable("@show_table_v", c.value);
    smart_ptr<zsql::I_Cursor> cursor = Select("SHOW COLUMNS FROM @show_table_v");
    ASSERT_TRUE(cursor);
    std::string joined;
    for (std::string const& name : Column(*cursor, 1)) joined += (joined.empty() ? "" : " ") + name;
    EXPECT_EQ(joined, c.expected);
  }
}

TEST_F(ShowStatements, AVariableHoldingNullOrNoneLeavesTheWrittenName) {
  SetVariable("@show_null_v", nullptr);
  try {
    Select("SHOW COLUMNS FROM @show_null_v");
    FAIL() << "no table of the variable's own name";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_NOT_FOUND);
    EXPECT_EQ(Utf8(error.get_Param(1)), "@show_null_v");
  }
  SqlVariableRegistry* registry = GetSqlVariableRegistry();
  ASSERT_NE(registry, nullptr);
  size_t const known = registry->mUserVariables.size();
  EXPECT_EQ(ErrorOf([&] { Select("SHOW COLUMNS FROM @show_never_made"); }), ERR_TABLE_NOT_FOUND);
  EXPECT_EQ(registry->mUserVariables.size(), known) << "reading a name makes no variable";
}

TEST_F(ShowStatements, ShowVariablesListsTheCallingConnectionsValues) {
  SetVariable("@show_list_a", "one");
  SetVariable("@show_list_b", nullptr);
  smart_ptr<zsql::I_Cursor> cursor = Select("SHOW VARIABLES");
  ASSERT_TRUE(cursor);
  std::vector<std::string> names = Column(*cursor, 1);
  std::vector<std::string> values = Column(*cursor, 2);
  std::vector<std::string> mine;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].rfind("@show_list_", 0) == 0) mine.push_back(names[i] + "=" + values[i]);
  EXPECT_EQ(mine, (std::vector<std::string>{"@show_list_a=one", "@show_list_b="}));
}

TEST_F(ShowStatements, ShowLinksListsAnObjectPtrAsRecIDAndItsField) {
  Run("CREATE TABLE parent (n INT)");
  Run("CREATE TABLE child (n INT)");
  smart_ptr<I_Table> parent = Base()->get_Table(String(u"parent"));
  smart_ptr<I_Table> child = Base()->get_Table(String(u"child"));
  ASSERT_TRUE(CreateObjectPtr(child, String(u"owner"), parent, kOnDelete_Cascade));
  for (char const* sql : {"SHOW LINKS FROM definitions", "SHOW LINKS FROM child FROM definitions"}) {
    SCOPED_TRACE(sql);
    smart_ptr<zsql::I_Cursor> cursor = Select(sql);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(Column(*cursor, 3), (std::vector<std::string>{"ObjectPtr"}));
    EXPECT_EQ(Column(*cursor, 4), (std::vector<std::string>{"RecID"}));
    EXPECT_EQ(Column(*cursor, 5), (std::vector<std::string>{"owner"}));
    EXPECT_EQ(Column(*cursor, 10), (std::vector<std::string>{"Cascade"}));
  }
  smart_ptr<zsql::I_Cursor> none = Select("SHOW LINKS FROM parent FROM definitions");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->get_RecordCount(), 1u) << "a link belongs to both of its tables";
}

TEST_F(ShowStatements, ShowTriggersNamesTimesAndEventsAsTheyAreWritten) {
  Run("CREATE TABLE t (n INT)");
  Run("CREATE TABLE u (n INT)");
  Run("CREATE VIEW v AS SELECT n FROM t");
  smart_ptr<I_Table> t = Base()->get_Table(String(u"t"));
  smart_ptr<I_Table> u = Base()->get_Table(String(u"u"));
  ASSERT_TRUE(Kernel().CreateTrigger(
      String(u"on_t"), t, true, String(u"CREATE TRIGGER on_t BEFORE INSERT OR UPDATE ON t BEGIN END"), true,
      kTriggeredTime_Before, kTriggerEvent_Insert | kTriggerEvent_Update));
  ASSERT_TRUE(Kernel().CreateTrigger(String(u"on_u"), u, false,
                                     String(u"CREATE TRIGGER on_u AFTER DELETE ON u BEGIN END"), false,
                                     kTriggeredTime_After, kTriggerEvent_Delete));
  ASSERT_TRUE(Kernel().CreateTrigger(String(u"on_v"), Kernel().get_View(String(u"v")), true,
                                     String(u"CREATE TRIGGER on_v INSTEAD OF INSERT ON v BEGIN END"), true,
                                     kTriggeredTime_InsteadOf, kTriggerEvent_Insert));
  struct Case {
    char const* sql;
    std::vector<std::string> names, times, events, objects;
  };
  for (Case const& c : {
           Case{"SHOW TRIGGERS",
                {"on_t", "on_u", "on_v"},
                {"Before", "After", "InsteadOf"},
                {"InsertUpdate", "Delete", "Insert"},
                {"Table", "Table", "View"}},
           Case{"SHOW TRIGGERS FROM u FROM definitions", {"on_u"}, {"After"}, {"Delete"}, {"Table"}},
           Case{"SHOW TRIGGERS FROM v FROM definitions", {"on_v"}, {"InsteadOf"}, {"Insert"}, {"View"}},
       }) {
    SCOPED_TRACE(c.sql);
    smart_ptr<zsql::I_Cursor> cursor = Select(c.sql);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(Column(*cursor, 1), c.names);
    EXPECT_EQ(Column(*cursor, 5), c.times);
    EXPECT_EQ(Column(*cursor, 6), c.events);
    EXPECT_EQ(Column(*cursor, 7), c.objects);
  }
  smart_ptr<zsql::I_Cursor> all = Select("SHOW TRIGGERS");
  ASSERT_TRUE(all);
  EXPECT_EQ(Column(*all, 3), (std::vector<std::string>{"1", "0", "1"})) << "enabled";
  EXPECT_EQ(Column(*all, 4), (std::vector<std::string>{"1", "0", "1"})) << "for each row";
  EXPECT_EQ(Column(*all, 8), (std::vector<std::string>{"t", "u", "v"}));
  EXPECT_EQ(ErrorOf([&] { Select("SHOW TRIGGERS FROM nosuch FROM definitions"); }),
            ERR_DB_IDENTIFIER_NOT_FOUND);
}

TEST_F(ShowStatements, ShowZErrorsListsTheWholeCatalogue) {
  smart_ptr<zsql::I_Cursor> cursor = Select("SHOW ZERRORS");
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->get_RecordCount(), kKernelErrorTableSize + kSqlErrorTableSize);
  std::vector<std::string> names = Column(*cursor, 3);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), gKernelErrorTable[0].name);
  EXPECT_EQ(names[kKernelErrorTableSize], gSqlErrorTable[0].name) << "the SQL table follows the kernel's";
  EXPECT_EQ(names.back(), gSqlErrorTable[kSqlErrorTableSize - 1].name);
}

// The master database's user tables as the server keeps them: users, and
// privileges that point at their user and may point at another privilege.
class ShowGrants : public ShowStatements {
 protected:
  ShowGrants() {
    Run("CREATE TABLE sysuser (fld_name VARCHAR(64), fld_is_admin BOOLEAN)");
    Run("CREATE TABLE sysprivilege (fld_privilege_flag INT, fld_privilege_option BOOLEAN, fld_object_type "
        "INT, "
        "fld_object_name VARCHAR(500))");
    smart_ptr<I_Table> users = Base()->get_Table(String(u"sysuser"));
    smart_ptr<I_Table> privileges = Base()->get_Table(String(u"sysprivilege"));
    CreateObjectPtr(privileges, String(u"fld_user"), users, kOnDelete_Cascade, kFieldFlagNullable,
                    String(u"Lnk_sysprivilege_sysuser"));
    CreateObjectPtr(privileges, String(u"fld_parent"), privileges, kOnDelete_SetNull, kFieldFlagNullable,
                    String(u"Lnk_sysprivilege_sysprivilege"));
    Run("INSERT INTO sysuser (fld_name, fld_is_admin) VALUES ('ann', TRUE), ('bob', FALSE)");
    // Bob reads and updates table t with the grant option; Ann holds every
    // right on the server, on no named object.
    Run("INSERT INTO sysprivilege (fld_privilege_flag, fld_privilege_option, fld_object_type, "
        "fld_object_name, "
        "fld_user) VALUES (5, TRUE, 4, 't', 2), (31, FALSE, 1, NULL, 1)");
  }

  std::vector<std::string> Rows(char const* sql) const {
    smart_ptr<zsql::I_Cursor> cursor = Select(sql);
    std::vector<std::string> out;
    if (!cursor) return out;
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::string row;
      for (uint16_t i = 1; i <= 5; ++i)
        row += (i > 1 ? "|" : "") + Utf8(cursor->get_Field(i)->get_Value()->get_String());
      out.push_back(row);
    }
    return out;
  }
};

TEST_F(ShowGrants, ListsEachPrivilegeWithItsUserBitsAndObject) {
  EXPECT_EQ(Rows("SHOW GRANTS"),
            (std::vector<std::string>{"bob|Read Update |1|Table|t",
                                      "ann|Read Insert Update Delete Alter schema |0|Server|*"}));
  EXPECT_EQ(Rows("SHOW GRANTS FOR 'bob'"), (std::vector<std::string>{"bob|Read Update |1|Table|t"}));
  EXPECT_TRUE(Rows("SHOW GRANTS OF 'nobody'").empty());
}

TEST_F(ShowGrants, CurrentUserIsTheConnectionsUser) {
  class Ann final : public ClientHandlerStub {
   public:
    String get_UserName() override { return String(u"ann"); }
  } handler;
  Serving serving(&handler);
  EXPECT_EQ(Rows("SHOW GRANTS FOR CURRENT_USER"),
            (std::vector<std::string>{"ann|Read Insert Update Delete Alter schema |0|Server|*"}));
}

TEST_F(ShowStatements, StoredPropertiesCountAsCustomAndForceIndexing) {
  Run("CREATE TABLE p (n INT INDEXED, m INT)");
  I_TableEx* table = Table(u"p");
  ASSERT_NE(table, nullptr);
  auto* storable = dynamic_cast<I_SchemaStorable_Impl*>(
      static_cast<I_SchemaStorable*>(Field(*table, u"n")->QueryInterface(kIID_I_SchemaStorable)));
  ASSERT_NE(storable, nullptr);
  smart_ptr<StoredProperty> forced(new StoredProperty(String(u"FORCE_INDEXED")));
  forced->put_Boolean(true);
  storable->get_SchemaProperties()->Add(smart_ptr<I_Property>(forced.get()));
  smart_ptr<zsql::I_Cursor> columns =
      Select("SELECT fld_custom_property_count FROM (SHOW COLUMNS FROM p) AS x");
  ASSERT_TRUE(columns);
  EXPECT_EQ(Column(*columns, 1), (std::vector<std::string>{"1", "0"}))
      << "a field's creation options are none";
  smart_ptr<zsql::I_Cursor> indexes = Select("SELECT fld_force_indexed FROM (SHOW INDEXES FROM p) AS x");
  ASSERT_TRUE(indexes);
  EXPECT_EQ(Column(*indexes, 1), (std::vector<std::string>{"1"}));
}

TEST_F(ShowStatements, ShowTypesDescribesAnEnumerationWithItsLocales) {
  smart_ptr<I_Type> type = Kernel().CreateType(String(u"colour"), vcEnumeratedType);
  auto* enumeration = dynamic_cast<Type_Enum*>(type.get());
  ASSERT_NE(enumeration, nullptr);
  enumeration->AddIdent(String(u"red"));
  enumeration->AddIdent(String(u"green"));
  enumeration->AddLocale(String(u"de"), {String(u"rot"), String(u"gruen")});
  smart_ptr<zsql::I_Cursor> cursor =
      Select("SELECT fld_category, fld_specific_info FROM (SHOW TYPES) AS x WHERE fld_name = 'colour'");
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Column(*cursor, 2), (std::vector<std::string>{"('red','green'), 'de':('rot','gruen')"}));
  std::vector<std::string> const category = Column(*cursor, 1);
  ASSERT_EQ(category.size(), 1u);
  EXPECT_EQ(category[0].rfind("zcEnumeratedType", 0), 0u) << category[0];
  smart_ptr<zsql::I_Cursor> idents =
      Select("SELECT fld_KindString, fld_Kind FROM (SHOW ZIDENTS) AS x WHERE fld_ident = 'colour'");
  ASSERT_TRUE(idents);
  EXPECT_EQ(Column(*idents, 1), (std::vector<std::string>{"TYPE"}));
  EXPECT_EQ(Column(*idents, 2), (std::vector<std::string>{"6"}));
}

TEST_F(ShowStatements, ShowIndexesListsFullTextIndexesLast) {
  Run("CREATE TABLE docs (title VARCHAR(100), body TEXT, n INT INDEXED)");
  I_TableEx* docs = Table(u"docs");
  ASSERT_NE(docs, nullptr);
  FtsCatalog::Definition definition;
  definition.name = "docs_fts";
  definition.fieldIds = {Field(*docs, u"title")->get_ID(), Field(*docs, u"body")->get_ID()};
  definition.analyzer = "icu";
  definition.language = "de";
  definition.needsRebuild = true;
  FtsCatalog(docs->get_TableStorage(), docs->Fts_GetManifestState()).AddDefinition(definition);
  smart_ptr<zsql::I_Cursor> cursor = Select("SHOW INDEXES FROM docs");
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Column(*cursor, 1), (std::vector<std::string>{"I_docs_n", "docs_fts"}));
  EXPECT_EQ(Column(*cursor, 2), (std::vector<std::string>{"n", "title, body"}));
  EXPECT_EQ(Column(*cursor, 4), (std::vector<std::string>{"Normal", "FTS"}));
  EXPECT_EQ(Column(*cursor, 5), (std::vector<std::string>{"1", "0"}))
      << "an index that needs rebuilding is not valid";
  EXPECT_EQ(Column(*cursor, 11), (std::vector<std::string>{"", "icu"}));
  EXPECT_EQ(Column(*cursor, 12), (std::vector<std::string>{"", "de"}));

  smart_ptr<zsql::I_Cursor> status = Select("SHOW STATUS FOR INDEX docs_fts");
  ASSERT_TRUE(status);
  EXPECT_EQ(Column(*status, 1), (std::vector<std::string>{"FTS VALID", "FTS FIELD COUNT"}));
  EXPECT_EQ(Column(*status, 2), (std::vector<std::string>{"0", "2"}));
  smart_ptr<zsql::I_Cursor> idents =
      Select("SELECT fld_KindString FROM (SHOW ZIDENTS) AS x WHERE fld_ident = 'docs_fts'");
  ASSERT_TRUE(idents);
  EXPECT_EQ(Column(*idents, 1), (std::vector<std::string>{"INDEX"}));

  // Its properties are those of its definition, with no user-defined ones.
  smart_ptr<zsql::I_Cursor> properties = Select("SHOW PROPERTIES OF INDEX docs_fts");
  ASSERT_TRUE(properties);
  EXPECT_EQ(Column(*properties, 1),
            (std::vector<std::string>{"Type", "Fields", "Analyzer", "Language", "Valid", "PropertyCount"}));
  EXPECT_EQ(Column(*properties, 2), (std::vector<std::string>{"FTS", "title, body", "icu", "de", "0", "0"}));
}

TEST_F(ShowStatements, ShowProceduresListsTheDatabasesOwnAfterTheSystems) {
  auto& database = dynamic_cast<Database_imp&>(Kernel());
  database.CreateStoredProcedure(String(u"p1"), String(u"CREATE PROCEDURE p1() BEGIN END"), nullptr, kSP_SQL);
  smart_ptr<zsql::I_Cursor> plain = Select("SHOW PROCEDURES");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_FieldCount(), 2u);
  EXPECT_EQ(Column(*plain, 1), (std::vector<std::string>{"p1"}));
  EXPECT_EQ(Column(*plain, 2), (std::vector<std::string>{"CREATE PROCEDURE p1() BEGIN END"}));
  smart_ptr<zsql::I_Cursor> all = Select(
      "SELECT fld_Category, fld_System, fld_Language, fld_custom_property_count FROM (SHOW PROCEDURES ALL) "
      "AS x "
      "WHERE fld_Procedure = 'p1'");
  ASSERT_TRUE(all);
  EXPECT_EQ(Column(*all, 1), (std::vector<std::string>{"User Stored Procedures"}));
  EXPECT_EQ(Column(*all, 2), (std::vector<std::string>{"0"}));
  EXPECT_EQ(Column(*all, 3), (std::vector<std::string>{"SQL"}));
  EXPECT_EQ(Column(*all, 4), (std::vector<std::string>{"0"}));

  auto* storable = dynamic_cast<I_SchemaStorable_Impl*>(static_cast<I_SchemaStorable*>(
      database.get_Procedure(String(u"p1"))->QueryInterface(kIID_I_SchemaStorable)));
  ASSERT_NE(storable, nullptr);
  smart_ptr<StoredProperty> category(new StoredProperty(String(u"CATEGORY")));
  category->put_String(String(u"Reports"));
  storable->get_SchemaProperties()->Add(smart_ptr<I_Property>(category.get()));
  smart_ptr<zsql::I_Cursor> filed = Select(
      "SELECT fld_Category, fld_custom_property_count FROM (SHOW PROCEDURES ALL) AS x WHERE fld_Procedure = "
      "'p1'");
  ASSERT_TRUE(filed);
  EXPECT_EQ(Column(*filed, 1), (std::vector<std::string>{"Reports"}));
  EXPECT_EQ(Column(*filed, 2), (std::vector<std::string>{"1"}));
}

std::vector<String> ThreeExtensions() {
  return {String(u"/opt/x/tools.py"), String(u"/opt/x/libplain"), String(u"/opt/x/libz.so.1"),
          String(u"/opt/x/page.js"), String(u"/opt/x/UP.PY")};
}

TEST_F(ShowStatements, ShowZExtensionsNamesEachLoadedFileByItsExtension) {
  zsql::LoadedExtensionLister const kept = zsql::SetLoadedExtensionLister(&ThreeExtensions);
  smart_ptr<zsql::I_Cursor> cursor;
  uint32_t const error = ErrorOf([&] { cursor = Select("SHOW ZEXTENSIONS"); });
  zsql::SetLoadedExtensionLister(kept);
  ASSERT_EQ(error, 0u);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Column(*cursor, 1), (std::vector<std::string>{"tools", "libplain", "libz.so", "page", "UP"}));
  EXPECT_EQ(Column(*cursor, 2), (std::vector<std::string>{"Python", "Shared Library", "Shared Library",
                                                          "JavaScript", "Shared Library"}));
  EXPECT_EQ(Column(*cursor, 3).front(), "/opt/x/tools.py");
  smart_ptr<zsql::I_Cursor> own = Select("SHOW ZEXTENSIONS FROM definitions");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->get_RecordCount(), 0u) << "the database loaded none";
  EXPECT_EQ(ErrorOf([&] { Select("SHOW ZEXTENSIONS FROM nosuchdb"); }), ERR_DB_NOT_FOUND);
}

TEST_F(ShowStatements, ServerListingsAnswerByTheConnectionsRights) {
  struct Case {
    char const* sql;
    bool administrator;
    uint32_t error;  // 0: the result's first column
    std::vector<std::string> first;
  };
  for (Case const& c : {
           Case{"SHOW BACKUPS", false, 0, {"2026-01-02 10-00-00"}},
           Case{"SHOW CONNECTIONS", false, ERR_CONNECTION_OPERATION_REFUSED, {}},
           Case{"SHOW CONNECTIONS", true, 0, {"7", "8"}},
           Case{"SHOW LOGS", false, 0, {}},
           Case{"SHOW LOGS", true, 0, {"server.log"}},
           Case{"SHOW LOG 100", false, 0, {}},
           Case{"SHOW LOG 100", true, 0, {"tail"}},
           Case{"SHOW LOG 100 FOR 'a/b.log'", false, 0, {}},
           Case{"SHOW LOG 100 FOR 'a/b.log'", true, ERR_CONNECTION_OPERATION_REFUSED, {}},
       }) {
    SCOPED_TRACE(std::string(c.sql) + (c.administrator ? " as administrator" : " as user"));
    ServerConnection handler(c.administrator);
    Serving serving(&handler);
    smart_ptr<zsql::I_Cursor> cursor;
    EXPECT_EQ(ErrorOf([&] { cursor = Select(c.sql); }), c.error);
    if (!c.error) {
      ASSERT_TRUE(cursor);
      EXPECT_EQ(Column(*cursor, 1), c.first);
    }
  }
}

TEST_F(ShowStatements, ServerListingsShowWhatTheServerGives) {
  ServerConnection handler(true);
  Serving serving(&handler);
  smart_ptr<zsql::I_Cursor> backups = Select("SHOW BACKUPS");
  ASSERT_TRUE(backups);
  EXPECT_EQ(Column(*backups, 3), (std::vector<std::string>{"SQLITE"}));
  EXPECT_EQ(Column(*backups, 4), (std::vector<std::string>{"4096"}));

  smart_ptr<zsql::I_Cursor> clients = Select("SHOW CONNECTIONS");
  ASSERT_TRUE(clients);
  EXPECT_EQ(Column(*clients, 5), (std::vector<std::string>{"ann", "ann"}));
  EXPECT_EQ(Column(*clients, 13), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(Column(*clients, 14), (std::vector<std::string>{"NULL", "256"}))
      << "TLS details of a TLS connection only";
  EXPECT_EQ(Column(*clients, 17), (std::vector<std::string>{"NULL", "AES256"}));
  ASSERT_TRUE(clients->FirstRecord());
  auto* login = dynamic_cast<I_ValueDateTime*>(clients->get_Field(8)->get_Value().get());
  ASSERT_NE(login, nullptr);
  std::time_t const second = 1700000000;
  std::tm local{};
  ASSERT_TRUE(localtime_r(&second, &local));
  EXPECT_EQ(login->get_Minutes(), local.tm_min);
  EXPECT_EQ(login->get_Seconds(), local.tm_sec);
  EXPECT_EQ(login->get_Milliseconds(), 0) << "the milliseconds are dropped";

  smart_ptr<zsql::I_Cursor> chunk = Select("SHOW LOG 1000, 500 FROM START FOR 'other.log'");
  ASSERT_TRUE(chunk);
  EXPECT_EQ(handler.mRead, "other.log 1000 500 start");
  EXPECT_EQ(Column(*chunk, 2), (std::vector<std::string>{"296"}));
  EXPECT_EQ(Column(*chunk, 3), (std::vector<std::string>{"4"}));
  EXPECT_EQ(Column(*chunk, 4), (std::vector<std::string>{"300"}));
  Select("SHOW SERVER LOG 10");
  EXPECT_EQ(handler.mRead, " 10 0 end");
}

TEST_F(ShowStatements, ShowChannelsListsTheLocalProgramsSubscriptions) {
  smart_ptr<NotificationCenter> center = GetNotificationCenterEx();
  ASSERT_TRUE(center);
  center->Subscribe(String(u"show_mine"));
  smart_ptr<zsql::I_Cursor> cursor = Select("SELECT fld_channels, fld_subscribed FROM (SHOW CHANNELS) AS x");
  center->UnSubscribe(String(u"show_mine"));
  ASSERT_TRUE(cursor);
  std::vector<std::string> names = Column(*cursor, 1);
  std::vector<std::string> subscribed = Column(*cursor, 2);
  std::vector<std::string> mine;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].rfind("show_", 0) == 0) mine.push_back(names[i] + "=" + subscribed[i]);
  EXPECT_EQ(mine, (std::vector<std::string>{"show_mine=1"}));
  smart_ptr<zsql::I_Cursor> after = Select("SHOW CHANNELS");
  ASSERT_TRUE(after);
  for (std::string const& name : Column(*after, 1)) EXPECT_NE(name, "show_mine");
}

// A server with "Mixed" open, "other.zdb" registered and not open, and
// "loose.zdb" lying in its folder unregistered.
class DatabaseServer final : public ClientHandlerStub {
 public:
  std::vector<String> GetRegisteredNames(bool projects) override {
    if (projects) return {};
    return {String(u"mixed.zdb"), String(u"other.zdb")};
  }
  bool RegisteredFileExists(String const&, bool) override { return true; }
  String GetAccessList(String const& name, bool) override { return String(u"acl of ") + name; }
  std::vector<String> GetUnregisteredFiles(std::vector<String> const& listed, bool projects) override {
    for (String const& name : listed) mListed += Utf8(name) + " ";
    if (projects) return {};
    return {String(u"loose.zdb")};
  }

  std::string mListed;
};

TEST_F(ShowStatements, ShowDatabasesListsOpenRegisteredAndLooseFiles) {
  smart_ptr<zsql::I_Cursor> local = Select("SHOW DATABASES");
  ASSERT_TRUE(local);
  EXPECT_EQ(Column(*local, 1), (std::vector<std::string>{"definitions.zdb"}));
  EXPECT_EQ(Column(*local, 9), (std::vector<std::string>{""}));
  Kernel().Close();
  mSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
  Base()->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "Mixed.zdb").c_str())));
  Kernel().Create();
  mConnection->put_ActiveDatabase(mSql);
  DatabaseServer handler;
  Serving serving(&handler);
  smart_ptr<zsql::I_Cursor> served = Select("SHOW DATABASES");
  ASSERT_TRUE(served);
  // The open one in lower case and once; the registered one that is not
  // open with its registration alone; the loose file as not registered.
  EXPECT_EQ(Column(*served, 1), (std::vector<std::string>{"mixed.zdb", "other.zdb", "loose.zdb"}));
  EXPECT_EQ(Column(*served, 4), (std::vector<std::string>{"0", "NULL", "NULL"}));
  EXPECT_EQ(Column(*served, 7), (std::vector<std::string>{"1", "1", "0"}));
  EXPECT_EQ(Column(*served, 9), (std::vector<std::string>{"acl of mixed.zdb", "acl of other.zdb", ""}));
  EXPECT_EQ(handler.mListed, "mixed.zdb other.zdb ");
  smart_ptr<zsql::I_Cursor> projects = Select("SHOW PROJECTS");
  ASSERT_TRUE(projects);
  EXPECT_EQ(projects->get_RecordCount(), 0u);
}

// A server connection that keeps its record: its user logged in at a local
// time whose numbers have one digit each.
class RecordedConnection final : public ClientHandlerStub {
 public:
  explicit RecordedConnection(bool administrator) : mAdministrator(administrator) {}
  bool get_IsAdministrator() override { return mAdministrator; }
  bool GetClientInfoRecord(ClientInfoRecord& record) override {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 2;
    local.tm_hour = 2;
    local.tm_min = 5;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    record.mLogin = String(u"ann");
    record.mLoginTime = static_cast<int64_t>(std::mktime(&local)) * 1000 + 999;
    record.mLastActivityTime = record.mLoginTime;
    return true;
  }

 private:
  bool mAdministrator;
};

// Rows of a SHOW PROPERTIES result whose name passes the filter, as
// "name=value flags" with the four flags as digits.
std::vector<std::string> PropertyRows(zsql::I_Cursor& cursor, bool (*wanted)(std::string const&)) {
  std::vector<std::string> out;
  for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
    std::string const name = Utf8(cursor.get_Field(1)->get_Value()->get_String());
    if (!wanted(name)) continue;
    std::string row = name + "=" + Utf8(cursor.get_Field(2)->get_Value()->get_String()) + " ";
    for (uint16_t flag = 3; flag <= 6; ++flag)
      row += cursor.get_Field(flag)->get_Value()->get_Boolean() ? "1" : "0";
    out.push_back(row);
  }
  return out;
}

TEST_F(ShowStatements, ShowPropertiesOfAConnectionIsTheCallersOwnUnlessAdministrator) {
  struct Case {
    char const* sql;
    bool administrator;
    uint32_t error;
    char const* value;  // what @show_prop_v reads as
  };
  for (Case const& c : {
           Case{"SHOW PROPERTIES OF CONNECTION", false, 0, "six"},
           Case{"SHOW PROPERTIES OF CONNECTION 0", false, 0, "six"},
           Case{"SHOW PROPERTIES OF CONNECTION 6", false, 0, "six"},
           Case{"SHOW PROPERTIES OF CONNECTION 5", false, ERR_CONNECTION_OPERATION_REFUSED, nullptr},
           Case{"SHOW PROPERTIES OF CONNECTION 5", true, 0, "five"},
           // A connection that never set the variable sees it NULL: empty.
           Case{"SHOW PROPERTIES OF CONNECTION 9", true, 0, ""},
       }) {
    SCOPED_TRACE(std::string(c.sql) + (c.administrator ? " as administrator" : " as user"));
    RecordedConnection handler(c.administrator);
    Serving serving(&handler);
    ClientContext& context = *GetClientContext();
    context.ConnectionId = 5;
    SetVariable("@show_prop_v", "five");
    context.ConnectionId = 6;
    SetVariable("@show_prop_v", "six");
    smart_ptr<zsql::I_Cursor> cursor;
    EXPECT_EQ(ErrorOf([&] { cursor = Select(c.sql); }), c.error);
    EXPECT_EQ(context.ConnectionId, 6u) << "the caller's connection number comes back";
    if (!c.error) {
      ASSERT_TRUE(cursor);
      EXPECT_EQ(PropertyRows(*cursor, [](std::string const& name) { return name == "@show_prop_v"; }),
                (std::vector<std::string>{std::string("@show_prop_v=") + c.value + " 0010"}));
      EXPECT_EQ(PropertyRows(*cursor,
                             [](std::string const& name) {
                               return name == "Connection_Login" || name == "Connection_LoginTime";
                             }),
                (std::vector<std::string>{"Connection_Login=ann 1100",
                                          "Connection_LoginTime=2024-3-2 2:5:9 1100"}));
    }
    cursor = nullptr;
    OnClientDestroy(5);
    OnClientDestroy(6);
  }
}

// Settings that answer every name with its lower-case text.
class EchoSettings final : public I_ServerSettings {
 public:
  String get_Variable(String const& name) override {
    std::string text = Utf8(name);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return String(text.c_str());
  }
  void put_Variable(String const&, String const&) override {}
};

class AdministeredServer final : public ClientHandlerStub {
 public:
  bool get_IsAdministrator() override { return true; }
  I_ServerSettings* get_SqlServer() override { return &mSettings; }

 private:
  EchoSettings mSettings;
};

TEST_F(ShowStatements, ShowPropertiesOfDatabaseListsTheAccessListToAnAdministratorAlone) {
  class Acl final : public ClientHandlerStub {
   public:
    explicit Acl(bool administrator) : mAdministrator(administrator) {}
    I_ServerSettings* get_SqlServer() override { return mAdministrator ? &mSettings : nullptr; }
    String get_DatabaseACL(String const&) override { return String(u"ann:rw"); }

   private:
    bool mAdministrator;
    EchoSettings mSettings;
  };
  for (bool administrator : {false, true}) {
    SCOPED_TRACE(administrator ? "administrator" : "user");
    Acl handler(administrator);
    Serving serving(&handler);
    smart_ptr<zsql::I_Cursor> cursor = Select("SHOW PROPERTIES OF DATABASE");
    ASSERT_TRUE(cursor);
    std::vector<std::string> const names = Column(*cursor, 1);
    EXPECT_NE(std::find(names.begin(), names.end(), "Century1"), names.end()) << "the rest is listed";
    EXPECT_EQ(PropertyRows(*cursor, [](std::string const& name) { return name == "ACL"; }),
              administrator ? std::vector<std::string>{"ACL=ann:rw 1000"} : std::vector<std::string>{});
  }
}

TEST_F(ShowStatements, ShowPropertiesOfServerGivesAUserTheConstantsAlone) {
  RecordedConnection handler(false);
  Serving serving(&handler);
  smart_ptr<zsql::I_Cursor> cursor = Select("SHOW PROPERTIES OF SERVER");
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Column(*cursor, 1), (std::vector<std::string>{"OS", "OS_ARCH", "zKernel_TYPE"}));
}

TEST_F(ShowStatements, ShowPropertiesOfServerGivesAnAdministratorTheServersSettings) {
  AdministeredServer handler;
  Serving serving(&handler);
  smart_ptr<zsql::I_Cursor> cursor = Select("SHOW PROPERTIES OF SERVER");
  ASSERT_TRUE(cursor);
  std::vector<std::string> const names = Column(*cursor, 1);
  std::vector<std::string> const values = Column(*cursor, 2);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "ACCESSCONTROLLIST");
  EXPECT_EQ(names.back(), "zKernel_TYPE");
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    if (names[i] == "PORT") {
      EXPECT_EQ(values[i], "port") << "the server's own text";
    }
    if (names[i] == "zKernel_TYPE") {
      EXPECT_EQ(values[i], "internally-synched type (MT)");
    }
  }
  EXPECT_EQ(PropertyRows(*cursor, [](std::string const& name) { return name == "SERVERSUSPENDED"; }),
            (std::vector<std::string>{"SERVERSUSPENDED=serversuspended 1010"}));
}

}  // namespace
}  // namespace show_test
}  // namespace tqr::test
