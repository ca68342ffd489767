// The JSON and XML renderings of a query's result table in the forms the
// server's REST interface asks for (FOR JSON and FOR XML are tested as SQL):
// schema or data alone, records as named members, and the XML document with
// its structure and data under one root element.
#include <gtest/gtest.h>

#include <string>

#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/sql/render/table_json.h"
#include "zkernel/sql/render/table_xml.h"
#include "zkernel/sql/statements/sql_test_database.h"

namespace tqr::zsql::test {
namespace table_renderings_test {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

class TableRenderings : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase->SqlExecute(String(u"CREATE TABLE t (a LONG, b VARCHAR(10))"));
    mDatabase->SqlExecute(String(u"INSERT INTO t VALUES (1, 'x'), (2, 'y')"));
    mDatabase->SqlExecute(String(u"CREATE TABLE u (c LONG)"));
    mDatabase->SqlExecute(String(u"INSERT INTO u VALUES (1)"));
  }
  smart_ptr<I_Table> ResultOf(char16_t const* query) {
    mCursor = mDatabase->SqlSelect(String(query), kCursor_Server, kLock_NoLocks, kDirection_Random, nullptr);
    return mCursor ? mCursor->get_Table() : nullptr;
  }

  SqlTestDatabase mDatabase;
  smart_ptr<I_Cursor> mCursor;
};

TEST_F(TableRenderings, JsonFormsOfTheRestInterface) {
  smart_ptr<I_Table> rows = ResultOf(u"SELECT a, b FROM t");
  ASSERT_TRUE(rows);
  struct Case {
    char const* name;
    void (*build)(Dumper_JSON_Table_To_String&);
    char const* expected;
  } const cases[] = {
      {"schema with the count as a string",
       [](Dumper_JSON_Table_To_String& d) { d.BuildSchemaOnlyJSON(true); },
       "{\r\n\t\r\n\t\"recordCount\": \"2\",\r\n\t\"fields\": [\"a\",\"b\"]\r\n}"},
      {"schema alone", [](Dumper_JSON_Table_To_String& d) { d.BuildSchemaOnlyJSON(false); },
       "{\r\n\t\r\n\t\"fields\": [\"a\",\"b\"]\r\n}"},
      {"data alone", [](Dumper_JSON_Table_To_String& d) { d.BuildDataOnlyJSON(); },
       "{\r\n\t\t\"records\": [\r\n\t\t[1,\"x\"],\r\n\t\t[2,\"y\"]\r\n\t]\r\n}"},
      {"records as named members", [](Dumper_JSON_Table_To_String& d) { d.BuildRawJSON(); },
       "{\r\n\t\"name\": \"Result_Table\",\r\n\"record1\": {\r\n\"a\": 1,\"b\": \"x\"\r\n},\r\n\"record2\": "
       "{\r\n\"a\": 2,\"b\": \"y\"\r\n}\r\n}"},
      {"automatic over one table", [](Dumper_JSON_Table_To_String& d) { d.BuildAutoJSON(); },
       "{\r\n\t\"name\": \"Result_Table\",\r\n\t\"fields\": [\"a\",\"b\"],\r\n\t\"records\": "
       "[\r\n\t\t[1,\"x\"],"
       "\r\n\t\t[2,\"y\"]\r\n\t]\r\n}"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Dumper_JSON_Table_To_String> dumper(new Dumper_JSON_Table_To_String(nullptr, rows));
    c.build(*dumper);
    EXPECT_EQ(Utf8(dumper->GetBuffer()), c.expected);
  }
}

TEST_F(TableRenderings, JsonIsNamedAfterTheQuerysTableAndLeavesJoinsToTheNamedForm) {
  smart_ptr<I_Table> rows = ResultOf(u"SELECT a FROM t WHERE a = 2");
  ASSERT_TRUE(rows);
  smart_ptr<I_Table> base = mDatabase.get_Object()->get_Table(String(u"t"));
  ASSERT_TRUE(base);
  smart_ptr<ArrayOfTableOrAlias> tables(new ArrayOfTableOrAlias(1));
  tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(base, String(u"q"))));
  smart_ptr<Dumper_JSON_Table_To_String> named(new Dumper_JSON_Table_To_String(tables, rows));
  EXPECT_EQ(Utf8(named->GetTableAlias()), "q");

  smart_ptr<I_Table> joined = ResultOf(u"SELECT t.a, u.c FROM t JOIN u ON t.a = u.c");
  ASSERT_TRUE(joined);
  smart_ptr<Dumper_JSON_Table_To_String> automatic(new Dumper_JSON_Table_To_String(nullptr, joined));
  automatic->BuildAutoJSON();
  EXPECT_EQ(Utf8(automatic->GetBuffer()), "") << "the automatic form writes nothing over a join";
}

TEST_F(TableRenderings, XmlFormsOfTheRestInterface) {
  smart_ptr<I_Table> rows = ResultOf(u"SELECT a, b FROM t");
  ASSERT_TRUE(rows);
  std::string const root = rows->get_Name().isEmpty() ? "ZarquineCursor" : Utf8(rows->get_Name());
  struct Case {
    char const* name;
    void (*build)(Dumper_XML_Table_To_String&);
    std::string expected;
  } const cases[] = {
      {"structure and data", [](Dumper_XML_Table_To_String& d) { d.BuildStructureAndDataXML(); },
       "<" + root +
           ">\r\n\t<structure>\r\n\t\t<field name='a'/>\r\n\t\t<field "
           "name='b'/>\r\n\t</structure>\r\n\t<data>\r\n"
           "\t\t<ROW>\r\n\t\t\t<a>1</a>\r\n\t\t\t<b>x</b>\r\n\t\t</ROW>\r\n\t\t<ROW>\r\n\t\t\t<a>2</"
           "a>\r\n\t\t\t<b>y</"
           "b>\r\n\t\t</ROW>\r\n\t</data>\r\n</" +
           root + ">\r\n"},
      {"structure", [](Dumper_XML_Table_To_String& d) { d.BuildStructureXML(); },
       "<" + root + ">\r\n\t<field name='a'/>\r\n\t<field name='b'/>\r\n</" + root + ">\r\n"},
      {"data", [](Dumper_XML_Table_To_String& d) { d.BuildDataXML(); },
       "<" + root +
           ">\r\n\t<ROW>\r\n\t\t<a>1</a>\r\n\t\t<b>x</b>\r\n\t</ROW>\r\n\t<ROW>\r\n\t\t<a>2</a>\r\n\t\t<b>y</"
           "b>" +
           "\r\n\t</ROW>\r\n</" + root + ">\r\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Dumper_XML_Table_To_String> dumper(new Dumper_XML_Table_To_String(rows));
    c.build(*dumper);
    EXPECT_EQ(Utf8(dumper->GetBuffer()), c.expected);
  }
}

TEST_F(TableRenderings, XmlOfATableWithoutRecords) {
  smart_ptr<I_Table> rows = ResultOf(u"SELECT a FROM t WHERE a > 5");
  ASSERT_TRUE(rows);
  std::string const root = rows->get_Name().isEmpty() ? "ZarquineCursor" : Utf8(rows->get_Name());
  smart_ptr<Dumper_XML_Table_To_String> rest(new Dumper_XML_Table_To_String(rows));
  rest->BuildDataXML();
  EXPECT_EQ(Utf8(rest->GetBuffer()), "<" + root + ">\r\n</" + root + ">\r\n");
  smart_ptr<Dumper_XML_Table_To_String> raw(new Dumper_XML_Table_To_String(nullptr, rows, false, false));
  raw->BuildRawXML();
  raw->BuildAutoXML();
  EXPECT_EQ(Utf8(raw->GetBuffer()), "") << "the raw and automatic forms write no row";
}

}  // namespace
}  // namespace table_renderings_test
}  // namespace tqr::zsql::test
