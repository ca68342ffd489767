// What SQL cannot show of the property statements: user-defined properties
// read back after the database is closed and opened again, and what a
// connection of the server may do that is no administrator's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/client_handler_stub.h"
#include "support/printed_statement.h"
#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/properties/property_tables.h"
#include "zkernel/sql/properties/small_object_properties.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace properties_test {
namespace {

class Properties : public DefinitionsTest {
 protected:
  // The first row's values as text; NULL as "NULL".
  std::vector<std::string> Row(std::string const& sql) const {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlSelect(String(sql.c_str()));
    std::vector<std::string> out;
    if (!cursor || !cursor->FirstRecord()) return out;
    for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i) {
      smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
      String const text = value->get_IsNull() ? String("NULL") : value->get_String(-1);
      out.push_back(text.isEmpty() ? std::string() : std::string(text.getBufferUtf8()));
    }
    return out;
  }
  uint32_t ErrorOf(std::string const& sql) const {
    try {
      Run(sql);
    } catch (xException const& error) {
      return static_cast<uint32_t>(error.get_ErrorCode());
    }
    return 0;
  }
};

TEST_F(Properties, UserDefinedOnesReadBackAfterReopening) {
  Run("CREATE TABLE t (id LONG, s VARCHAR(20))");
  Run("CREATE VIEW v AS SELECT id FROM t");
  Run("CREATE TABLE u (id LONG)");
  Run("CREATE TABLE c (k LONG, b LONG UNIQUE, n LONG CHECK (n > 0), CONSTRAINT ck PRIMARY KEY (k))");
  Run("CREATE TABLE w (id LONG, ck LONG, CONSTRAINT wf FOREIGN KEY (ck) REFERENCES c (k))");
  // Links and procedures have no statements of their own here yet.
  smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(Kernel().FindTable(String(u"t"))),
      smart_ptr<I_Unknown>(Kernel().FindTable(String(u"u"))), kLinkSide_One, kLinkSide_Many,
      kOnDelete_Cascade, kStorage_Default, kLinkStorage_Permanent);
  ASSERT_TRUE(Kernel().CreateLink(
      String(u"l"), kLink_BinaryLink,
      smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0));
  ASSERT_TRUE(Kernel().CreateStoredProcedure(String(u"p"), String(u"CREATE PROCEDURE p() BEGIN END"), nullptr,
                                             kSP_SQL));
  struct Case {
    char const* target;
    char const* value;
  };
  std::vector<Case> const cases = {{"TABLE t", "on the table"},
                                   {"FIELD t.s", "on the field"},
                                   {"TABLE v", "on the view"},
                                   {"LINK l", "on the link"},
                                   {"PROCEDURE p", "on the procedure"},
                                   {"DATABASE", "on the database"},
                                   {"CONSTRAINT c.ck", "on the key"},
                                   {"CONSTRAINT c.U_c_b", "on the unique"},
                                   {"CONSTRAINT c.CK_c_Constraint_Check", "on the check"},
                                   {"CONSTRAINT w.wf", "on the foreign key"}};
  for (Case const& c : cases)
    Run(std::string("SET PROPERTY Note, Gone OF ") + c.target + " TO '" + c.value + "', 'x'");
  for (Case const& c : cases) Run(std::string("SET PROPERTY Gone OF ") + c.target + " TO NULL");
  Reopen();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(Row(std::string("GET PROPERTY Note, Gone, PropertyCount OF ") + c.target),
              (std::vector<std::string>{c.value, "", "1"}));
  }
  EXPECT_EQ(Row("GET PROPERTY Kind, LeftType, RightType, OnDelete, LinkedTables OF LINK l"),
            (std::vector<std::string>{"BinaryLink", "One", "Many", "Cascade", "t u "}));
  EXPECT_EQ(Row("GET PROPERTY \"LANGUAGE\", UDF, \"Text\" OF PROCEDURE p"),
            (std::vector<std::string>{"SQL", "0", "CREATE PROCEDURE p() BEGIN END"}));
  EXPECT_EQ(ErrorOf("SET PROPERTY OnDelete OF LINK l TO 'SetNull'"), 0x55502u);
}

// A column converted by ALTER TABLE stores the properties it took over with
// its own definition: they come back with it, and a removed one stays gone.
TEST_F(Properties, ThoseOfAConvertedColumnReadBackAfterReopening) {
  Run("CREATE TABLE t (id LONG, s VARCHAR(20), r VARCHAR(20))");
  Run("INSERT INTO t VALUES (1, 'a', 'b')");
  Run("SET PROPERTY Note, Gone OF FIELD t.s TO 'on s', 'x'");
  Run("SET PROPERTY Note OF FIELD t.r TO 'on r'");
  Run("ALTER TABLE t MODIFY s VARCHAR(40)");
  Run("ALTER TABLE t CHANGE r renamed TEXT");
  Run("SET PROPERTY Gone OF FIELD t.s TO NULL");
  Reopen();
  EXPECT_EQ(Row("GET PROPERTY Note, Gone, PropertyCount, MaxLength OF FIELD t.s"),
            (std::vector<std::string>{"on s", "", "1", "40"}));
  EXPECT_EQ(Row("GET PROPERTY Note, PropertyCount OF FIELD t.renamed"),
            (std::vector<std::string>{"on r", "1"}));
  EXPECT_EQ(Row("SELECT s, renamed FROM t"), (std::vector<std::string>{"a", "b"}));
}

// A name as long as the schema keeps comes back whole, and once removed
// stays removed.
TEST_F(Properties, TheLongestNameReadsBackAfterReopening) {
  Run("CREATE TABLE t (id LONG, s VARCHAR(20))");
  std::string const name = "\"" + std::string(504, 'n') + "\"";
  std::string const gone = "\"" + std::string(504, 'g') + "\"";
  for (char const* target : {"TABLE t", "FIELD t.s", "DATABASE"}) {
    Run("SET PROPERTY " + name + ", " + gone + " OF " + target + " TO 'kept', 'x'");
    Run("SET PROPERTY " + gone + " OF " + target + " TO NULL");
  }
  Reopen();
  for (char const* target : {"TABLE t", "FIELD t.s", "DATABASE"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Row("GET PROPERTY " + name + ", " + gone + ", PropertyCount OF " + target),
              (std::vector<std::string>{"kept", "", "1"}));
  }
}

// The database's own settings that belong to its file come back with it;
// each differs from the value a new database starts with, so that a setting
// lost on the way reads as the default and fails its case.
TEST_F(Properties, TheDatabasesStoredSettingsReadBackAfterReopening) {
  Run("CREATE TABLE t (id LONG)");
  struct Case {
    char const* name;
    char const* value;
    char const* expected;
  };
  std::vector<Case> const cases = {{"DateTimeFormat", "'kYDM'", "kYDM"},
                                   {"DateSeparator", "'-'", "-"},
                                   {"TimeSeparator", "'.'", "."},
                                   {"CenturyBound", "35", "35"},
                                   {"Century1", "1800", "1800"},
                                   {"Century2", "2100", "2100"},
                                   {"KeyDelimiter", "';'", ";"},
                                   {"IdentsCaseSensitive", "1", "1"},
                                   {"SchemaVersion", "7", "7"},
                                   {"Strength", "'kPrimary'", "kPrimary"},
                                   {"FrenchCollation", "'kOn'", "kOn"},
                                   {"LocaleName", "'de'", "de"},
                                   {"IsMonitored", "1", "1"}};
  std::vector<std::string> before;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    before.push_back(Row(std::string("GET PROPERTY ") + c.name + " OF DATABASE").at(0));
    EXPECT_NE(before.back(), c.expected) << "the case must change the setting";
    EXPECT_NO_THROW(Run(std::string("SET PROPERTY ") + c.name + " OF DATABASE TO " + c.value));
  }
  Reopen();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Row(std::string("GET PROPERTY ") + c.name + " OF DATABASE"),
              (std::vector<std::string>{c.expected}));
  }
  // The format read back is the one dates are read and written by.
  Run("CREATE TABLE d (v DATE)");
  Run("INSERT INTO d VALUES ('2026-31-12')");
  EXPECT_EQ(Row("SELECT v FROM d"), (std::vector<std::string>{"2026-31-12"}));
}

// The server's settings object, for an administrator's connection.
class Settings final : public I_ServerSettings {
 public:
  String get_Variable(String const& name) override { return String("value of ") + name; }
  void put_Variable(String const& name, String const& value) override {
    mWritten.push_back(std::string(name.getBufferUtf8()) + "=" + std::string(value.getBufferUtf8()));
  }
  std::vector<std::string> mWritten;
};

class ServerConnection final : public ClientHandlerStub {
 public:
  explicit ServerConnection(Settings* settings) : mSettings(settings) {}
  I_ServerSettings* get_SqlServer() override { return mSettings; }
  String get_Language() override { return mLanguage; }
  void put_Language(String const& name) override { mLanguage = name; }
  Settings* mSettings;
  String mLanguage{"en"};
};

TEST_F(Properties, ProcessWideSwitchesAndServerSettingsAreAnAdministratorsAlone) {
  ServerConnection user(nullptr);
  Serving serving(&user);
  uint32_t const refused = 0x82519;
  EXPECT_EQ(ErrorOf("SET PROPERTY KeyPointOptimisation TO 0"), refused);
  EXPECT_EQ(ErrorOf("SET PROPERTY UDFReusableTreeOptimisation TO 0"), refused);
  EXPECT_EQ(ErrorOf("SET PROPERTY ENABLE_MAIL OF SERVER TO 1"), refused);
  EXPECT_EQ(ErrorOf("SET PROPERTY NoSuchName OF SERVER TO 1"), refused);
  EXPECT_EQ(ErrorOf("SET PROPERTY ACL OF DATABASE TO 'x'"), refused);
  EXPECT_EQ(ErrorOf("GET PROPERTY ACL OF DATABASE"), refused);
  // The connection's own switches.
  EXPECT_EQ(ErrorOf("SET PROPERTY \"Language\" TO 'ru'"), 0u);
  EXPECT_EQ(Row("GET PROPERTY \"Language\""), (std::vector<std::string>{"ru"}));
  // Without the settings object a server-held name reads as NULL, the
  // kernel's own names as the running system.
  EXPECT_EQ(Row("GET PROPERTY CACHESIZE, OS_ARCH OF SERVER")[0], "NULL");
  EXPECT_NE(Row("GET PROPERTY OS OF SERVER")[0], "Windows");
  std::string const arch = Row("GET PROPERTY OS_ARCH OF SERVER")[0];
  EXPECT_TRUE(arch == "64" || arch == "32") << arch;
}

TEST_F(Properties, TheDatabaseNamedMustBeTheCurrentOne) {
  std::string const own(Kernel().get_Name().getBufferUtf8());
  ASSERT_FALSE(own.empty());
  Run("SET PROPERTY TimeSeparator OF DATABASE \"" + own + "\" TO '.'");
  EXPECT_EQ(Row("GET PROPERTY TimeSeparator OF DATABASE"), (std::vector<std::string>{"."}));
  EXPECT_EQ(ErrorOf("SET PROPERTY TimeSeparator OF DATABASE \"" + own + "_other\" TO ':'"), 0x51504u);
  EXPECT_EQ(Row("GET PROPERTY TimeSeparator OF DATABASE"), (std::vector<std::string>{"."}));
}

// A connection of the server that keeps a record of itself.
class RecordedConnection final : public ClientHandlerStub {
 public:
  bool GetClientInfoRecord(ClientInfoRecord& record) override {
    record = mRecord;
    return true;
  }
  ClientInfoRecord mRecord;
};

TEST_F(Properties, TheConnectionsFactsComeFromItsRecord) {
  RecordedConnection connection;
  connection.mRecord.mLogin = String("ann");
  connection.mRecord.mPort = 40000;
  connection.mRecord.mCursorCount = 3;
  connection.mRecord.mKind = 1;
  connection.mRecord.mLoginTime = 1700000000123;
  connection.mRecord.mCipherName = String("kept for TLS only");
  Serving serving(&connection);
  std::vector<std::string> const row =
      Row("GET PROPERTY Connection_Login, Connection_Port, Connection_CursorCount, Connection_Kind, "
          "Connection_SSL, Connection_SSL_cipher, Connection_LoginTime OF CONNECTION");
  ASSERT_EQ(row.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 6),
            (std::vector<std::string>{"ann", "40000", "3", "Zarquine", "0", "NULL"}));
  // Seconds precision, in local time: the year is there, no milliseconds.
  EXPECT_NE(row[6].find("2023"), std::string::npos) << row[6];
  EXPECT_EQ(row[6].find("123"), std::string::npos) << row[6];
  connection.mRecord.mUsesTls = true;
  EXPECT_EQ(Row("GET PROPERTY Connection_SSL, Connection_SSL_cipher OF CONNECTION"),
            (std::vector<std::string>{"1", "kept for TLS only"}));
}

TEST_F(Properties, AnAdministratorReachesTheServerSettingsUnderTheWrittenName) {
  Settings settings;
  ServerConnection admin(&settings);
  Serving serving(&admin);
  Run("SET PROPERTY BonjourEnable, ServerPath OF SERVER TO 1, 'x'");
  EXPECT_EQ(settings.mWritten, (std::vector<std::string>{"BonjourEnable=1"}));
  EXPECT_EQ(Row("GET PROPERTY LogFilesLocation OF SERVER"),
            (std::vector<std::string>{"value of LOGFILESFOLDER"}));
  EXPECT_EQ(ErrorOf("SET PROPERTY OS OF SERVER TO 'x'"), 0x55502u);
  EXPECT_EQ(ErrorOf("GET PROPERTY NoSuchName OF SERVER"), 0x22023u);
  EXPECT_EQ(ErrorOf("SET PROPERTY KeyPointOptimisation TO 1"), 0u);
}

TEST_F(Properties, RunAgainWithNewBindsAndNameTheirColumns) {
  Run("CREATE TABLE t (id LONG)");
  // The same text with binds runs the pooled plan's copy the second time.
  for (int32_t number : {7, 8}) {
    SCOPED_TRACE(number);
    smart_ptr<zsql::BindValues> binds(new zsql::BindValues());
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
    value->put_Long(number);
    binds->AddItem(value);
    mConnection->SqlExecute(String("SET PROPERTY Note OF TABLE t TO ?"), binds);
    EXPECT_EQ(Row("GET PROPERTY Note OF TABLE t"), (std::vector<std::string>{std::to_string(number)}));
  }
  std::string const longest(128, 'n');
  std::string const tooLong(129, 'n');
  smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlSelect(String(
      ("GET PROPERTY \"" + longest + "\", \"" + tooLong + "\", \" x\", _x, \"9x\" OF TABLE t").c_str()));
  ASSERT_TRUE(cursor);
  std::vector<std::string> names;
  for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
    names.push_back(cursor->get_Field(i)->get_Name().getBufferUtf8());
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], longest);
  // A name that cannot be a column's has none of its own.
  EXPECT_NE(names[1], tooLong);
  EXPECT_NE(names[2], " x");
  EXPECT_EQ(names[3], "_x");
  EXPECT_EQ(names[4], "9x");
}

std::string Printed(char const* sql) {
  return PrintedStatement(sql);
}

TEST(PropertyStatements, PrintTheirTargetNamesAndValues) {
  struct Case {
    char const* sql;
    std::vector<char const*> lines;  // in this order
  };
  Case const cases[] = {
      {"SET PROPERTY a, b OF TABLE t TO 1, 'x'",
       {"Set_Property", "Table", "t", "Property_List", "a", "b", "="}},
      {"SET PROPERTY a OF CONSTRAINT t.c TO 1", {"Set_Property", "Constraint", "t", "c", "a", "="}},
      {"SET PROPERTY TimeSeparator OF DATABASE other TO ':'",
       {"Set_Property", "Database", "TimeSeparator", "="}},
      {"GET PROPERTY x", {"Get_Property", "Global", "x"}},
      {"GET PROPERTY p OF INDEX STYLE s", {"Get_Property", "IndexStyle", "s", "p"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    std::string const text = Printed(c.sql);
    size_t at = 0;
    for (char const* line : c.lines) {
      size_t const found = text.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << " in " << text;
      at = found + 1;
    }
  }
  // The database named is never printed: only the current one is reached.
  EXPECT_EQ(Printed("SET PROPERTY TimeSeparator OF DATABASE other TO ':'").find("other"), std::string::npos);
}

TEST(PropertyFormatters, RefuseAValueWithoutAWord) {
  EXPECT_EQ(std::string(zsql::CollationAttributeValueToString(kColAttr_Identical).getBufferUtf8()),
            "kIdentical");
  EXPECT_EQ(std::string(zsql::DateFormatToString(kYMD).getBufferUtf8()), "kYMD");
  struct Case {
    char const* name;
    std::function<void()> format;
  };
  Case const cases[] = {
      {"collation 99", [] { zsql::CollationAttributeValueToString(static_cast<UColAttributeValue>(99)); }},
      {"date format 9", [] { zsql::DateFormatToString(static_cast<EDateFormat>(9)); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.format();
      ADD_FAILURE() << "no error";
    } catch (xException const& error) {
      EXPECT_EQ(static_cast<uint32_t>(error.get_ErrorCode()), 0x22023u);
    }
  }
}

TEST(TriggerTexts, KeepTheirWords) {
  EXPECT_EQ(std::string(zsql::TriggerEventsText(0x1 | 0x4).getBufferUtf8()), "Insert Update ");
  EXPECT_EQ(std::string(zsql::TriggerEventsText(0).getBufferUtf8()), "Unknown");
  EXPECT_EQ(std::string(zsql::TriggerEventsText(0x1000).getBufferUtf8()), "UnLink ");
  EXPECT_EQ(std::string(zsql::TriggerTimeText(3)), "Instead of");
  EXPECT_EQ(std::string(zsql::TriggerTimeText(9)), "");
}

TEST(PropertyTables, AreSortedWithoutRegardToCaseAndKeepTheFirstOfANameTwice) {
  zsql::PropertyTable<zsql::GlobalPropertyName> table;
  table.Insert(String("TuneMode"), zsql::GlobalPropertyName::TuneMode, 5);
  table.Insert(String("language"), zsql::GlobalPropertyName::Language, 5);
  EXPECT_FALSE(table.Insert(String("TUNEMODE"), zsql::GlobalPropertyName::WarningMode, 1).second);
  ASSERT_EQ(table.get_Entries().size(), 2u);
  EXPECT_EQ(std::string(table.get_Entries()[0].mName.getBufferUtf8()), "language");
  auto const* found = table.Find(String("tunemode"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->mDesc.mId, zsql::GlobalPropertyName::TuneMode);
  // Every built table lists its names in order.
  for (auto const& entries : {zsql::Get_SysProperties_Server().get_Entries()}) {
    for (size_t i = 1; i < entries.size(); ++i)
      EXPECT_LT(entries[i - 1].mName.caseCompare(entries[i].mName), 0) << entries[i].mName.getBufferUtf8();
    EXPECT_EQ(entries.size(), 90u);
  }
  EXPECT_EQ(zsql::GetRealVarName_Server(String("SystemCatalog")).caseCompare(String("SYSTEMFOLDER")), 0);
}

}  // namespace
}  // namespace properties_test
}  // namespace tqr::test
