#include "tools/catalogue/catalogue_readers.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "tools/sqlite/sqlite_api.h"
#include "tools/sqlite/sqlite_engine.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/sql/query_result.h"
#include "zshared/values/support/fake_cursors.h"

namespace ZCLI {
namespace {

using tqr::smart_ptr;
using tqr::test::Cell;
using tqr::test::FakeCursor;

using Rows = std::vector<std::vector<OptionalText>>;

// The shared fake cursor walked the way clients of native results walk it.
class OdbcCursor : public FakeCursor {
 public:
  bool FirstRecord_ODBC() override { return FirstRecord(); }
  bool NextRecord_ODBC() override { return NextRecord(); }
};

struct Table {
  std::vector<std::string> columns;
  Rows rows;
};

// A native SQL database that answers each statement text from a script and
// records the texts in the order they ran. A text outside the script fails
// as the engine would.
class ScriptedSqlDatabase : public tqr::UnknownImpl<tqr::test::SqlDatabaseStub> {
 public:
  tqr::INTERFACE_ITEM const* GetInterfaceTable() const override {
    static tqr::INTERFACE_ITEM const kTable[] = {{tqr::zsql::I_SqlDatabase::kInterfaceId, 0}, {0, 0}};
    return kTable;
  }
  smart_ptr<tqr::I_Database> get_BaseDatabase() const override { return {}; }

  smart_ptr<tqr::zsql::QueryResult> SqlQuery(tqr::String const& query, tqr::zsql::ECursorLocation location,
                                             tqr::zsql::ELockType lock, tqr::zsql::ECursorDirection direction,
                                             smart_ptr<tqr::zsql::BindValues> binds) override {
    std::string const text = tqr::zsql::Utf8Of(query);
    ran.push_back(text);
    EXPECT_EQ(location, tqr::zsql::kCursor_Client);
    EXPECT_EQ(lock, tqr::zsql::kLock_ReadOnly);
    EXPECT_EQ(direction, tqr::zsql::kDirection_ForwardOnly);
    EXPECT_FALSE(binds);
    auto found = script.find(text);
    if (found == script.end()) throw tqr::xException(tqr::ERR_SQL_PARSER_ERROR, text);
    smart_ptr<tqr::zsql::QueryResult> result(new tqr::zsql::QueryResult());
    if (!found->second) return result;
    smart_ptr<OdbcCursor> cursor(new OdbcCursor());
    for (std::string const& column : found->second->columns)
      cursor->AddField(tqr::zsql::StringOfUtf8(column), tqr::kTypeString);
    for (std::vector<OptionalText> const& row : found->second->rows) {
      std::vector<Cell> cells;
      for (OptionalText const& cell : row)
        cells.push_back(Cell::Of(cell ? tqr::test::ValueOf(tqr::kTypeString, tqr::zsql::StringOfUtf8(*cell))
                                      : tqr::test::NullOf(tqr::kTypeString)));
      cursor->AddRow(std::move(cells));
    }
    result->put_AsCursor(smart_ptr<tqr::zsql::I_Cursor>(cursor.get()));
    return result;
  }

  // nullopt: a result without a cursor.
  std::map<std::string, std::optional<Table>> script;
  std::vector<std::string> ran;
};

// The reference's address as the document writes it, slashes escaped.
std::string EscapedUrl() {
  std::ostringstream out;
  writeSchemaJsonString(out, nativeSqlReferenceUrl());
  std::string const quoted = out.str();
  return quoted.substr(1, quoted.size() - 2);
}

Table const kNoLinks{{"fld_id", "fld_name", "fld_kind"}, {}};
Table const kNoRows{{"fld_name"}, {}};

void ScriptEmptyTable(ScriptedSqlDatabase& database, std::string const& quoted) {
  for (char const* show :
       {"SHOW COLUMNS FROM ", "SHOW INDEXES FROM ", "SHOW CONSTRAINTS FROM ", "SHOW CHECKS FROM "})
    database.script[show + quoted] = kNoRows;
}

TEST(NativeCatalogue, OnlyUserTablesAreReadEachByFourStatements) {
  smart_ptr<ScriptedSqlDatabase> database(new ScriptedSqlDatabase());
  database->script["SHOW TABLES"] =
      Table{{"fld_name", "fld_kind_str"},
            {{"sys", "SYSTEM"}, {"b", "USER"}, {"tmp", "INTERNAL_TMP"}, {"a", "USER"}, {"n", std::nullopt}}};
  ScriptEmptyTable(*database, "\"a\"");
  ScriptEmptyTable(*database, "\"b\"");
  database->script["SHOW LINKS"] = kNoLinks;
  std::string const document = buildZarquineSchemaJson(*database);
  EXPECT_EQ(database->ran, (std::vector<std::string>{"SHOW TABLES", "SHOW COLUMNS FROM \"b\"",
                                                     "SHOW INDEXES FROM \"b\"", "SHOW CONSTRAINTS FROM \"b\"",
                                                     "SHOW CHECKS FROM \"b\"", "SHOW COLUMNS FROM \"a\"",
                                                     "SHOW INDEXES FROM \"a\"", "SHOW CONSTRAINTS FROM \"a\"",
                                                     "SHOW CHECKS FROM \"a\"", "SHOW LINKS"}));
  std::string const empty =
      R"(","kind":"table","columns":[],"indexes":[],"constraints":[],"definition":null,)"
      R"("vendor":{}})";
  EXPECT_EQ(document, R"({"format":"zcli-ai-schema","version":1,"engine":"didorudedi","objects":[)"
                      R"({"schema":null,"name":"a)" +
                          empty + R"(,{"schema":null,"name":"b)" + empty +
                          R"(],"vendor":{"didorudedi":{"links":[],"guidance":{"id":"zarquine-zsql",)"
                          R"("documentation_url":")" +
                          EscapedUrl() + R"(","detected_topics":[]}}}})");
}

TEST(NativeCatalogue, ATableNameIsQuotedSoTheNativeLexerReadsIt) {
  struct Case {
    std::string name;
    std::string quoted;
  };
  Case const cases[] = {{"plain", "\"plain\""}, {"a\"b", "`a\"b`"},   {"a`b", "\"a`b\""},
                        {"a b", "\"a b\""},     {"Ключ", "\"Ключ\""}, {"\"\"", "`\"\"`"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoteZarquineName(c.name), c.quoted);
    smart_ptr<ScriptedSqlDatabase> database(new ScriptedSqlDatabase());
    database->script["SHOW TABLES"] = Table{{"fld_name", "fld_kind_str"}, {{c.name, "USER"}}};
    ScriptEmptyTable(*database, c.quoted);
    database->script["SHOW LINKS"] = kNoLinks;
    EXPECT_NE(buildZarquineSchemaJson(*database).find("\"kind\":\"table\""), std::string::npos);
  }
  EXPECT_THROW(quoteZarquineName("a\"b`c"), std::runtime_error);
}

TEST(NativeCatalogue, ColumnsIndexesConstraintsAndChecks) {
  smart_ptr<ScriptedSqlDatabase> database(new ScriptedSqlDatabase());
  database->script["SHOW COLUMNS FROM \"t\""] =
      Table{{"fld_name", "fld_type", "fld_nullable", "fld_default_expression", "fld_default_value",
             "fld_max_length", "fld_precision", "fld_scale"},
            {{"both", "VarChar", "1", "upper('x')", "'x'", "40", std::nullopt, std::nullopt},
             {"value", "Long", "True", std::nullopt, "7", std::nullopt, "10", "0"},
             {"none", "Long", "TRUE", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}};
  database->script["SHOW INDEXES FROM \"t\""] =
      Table{{"fld_name", "fld_unique", "fld_field_name"},
            {{"i1", "true", "\"a,\"\"b\", c"}, {"i2", "t", std::nullopt}}};
  database->script["SHOW CONSTRAINTS FROM \"t\""] =
      Table{{"fld_name", "fld_kind"}, {{"pk", "PrimaryKey"}, {"chk", "Check"}, {"u", "Unique"}}};
  database->script["SHOW CHECKS FROM \"t\""] = Table{{"fld_name", "fld_text"}, {{"chk", "both <> ''"}}};
  ZCLI_SchemaObject object;
  object.name = "t";
  object.kind = "table";
  readZarquineObject(*database, object);

  ASSERT_EQ(object.columns.size(), 3u);
  EXPECT_EQ(object.columns[0].default_, "upper('x')");
  EXPECT_TRUE(object.columns[0].nullable);
  EXPECT_EQ(object.columns[0].max_length, "40");
  EXPECT_EQ(object.columns[1].default_, "7");
  EXPECT_FALSE(object.columns[1].nullable);
  EXPECT_EQ(object.columns[1].precision, "10");
  EXPECT_FALSE(object.columns[2].default_);
  EXPECT_TRUE(object.columns[2].nullable);

  ASSERT_EQ(object.indexes.size(), 2u);
  EXPECT_TRUE(object.indexes[0].unique);
  EXPECT_EQ(object.indexes[0].columns, (std::vector<std::string>{"a,\"b", "c"}));
  EXPECT_FALSE(object.indexes[1].unique);
  EXPECT_TRUE(object.indexes[1].columns.empty());

  ASSERT_EQ(object.constraints.size(), 3u);
  EXPECT_EQ(object.constraints[0].kind, "PrimaryKey");
  EXPECT_EQ(object.constraints[1].kind, "Unique");
  EXPECT_EQ(object.constraints[2].name, "chk");
  EXPECT_EQ(object.constraints[2].kind, "Check");
  EXPECT_EQ(object.constraints[2].definition, "both <> ''");
}

// SHOW INDEXES writes one field as it is and the fields of a compound index
// each between double quotes, a quote inside a name not doubled: names that
// hold a double quote or a comma keep them and their index its column count.
TEST(NativeCatalogue, IndexColumnsAreTheTablesOwnColumns) {
  struct Case {
    char const* name;
    char const* fields;
    std::vector<std::string> columns;
  };
  Case const cases[] = {
      {"one plain", "r", {"r"}},
      {"one with a quote", "y\"z", {"y\"z"}},
      {"one with a comma", "p,q", {"p,q"}},
      {"one quoted whole", "\"r\"", {"\"r\""}},
      {"compound plain", "\"r\",\"s\"", {"r", "s"}},
      {"compound with a quote", "\"y\"z\",\"r\"", {"y\"z", "r"}},
      {"compound with a comma", "\"r\",\"p,q\"", {"r", "p,q"}},
      {"not the table's names", "\"a,\"\"b\", c", {"a,\"b", "c"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ScriptedSqlDatabase> database(new ScriptedSqlDatabase());
    database->script["SHOW COLUMNS FROM \"t\""] =
        Table{{"fld_name", "fld_type"},
              {{"r", "Long"}, {"y\"z", "Long"}, {"p,q", "Long"}, {"\"r\"", "Long"}, {"s", "Long"}}};
    database->script["SHOW INDEXES FROM \"t\""] = Table{{"fld_name", "fld_field_name"}, {{"i", c.fields}}};
    database->script["SHOW CONSTRAINTS FROM \"t\""] = kNoRows;
    database->script["SHOW CHECKS FROM \"t\""] = kNoRows;
    ZCLI_SchemaObject object;
    object.name = "t";
    readZarquineObject(*database, object);
    ASSERT_EQ(object.indexes.size(), 1u);
    EXPECT_EQ(object.indexes[0].columns, c.columns);
  }
}

TEST(NativeCatalogue, LinksCarryTheirCatalogueTexts) {
  ZCLI_QueryRows rows{
      {"fld_id", "fld_name", "fld_kind", "fld_keys", "fld_ptrs", "fld_left_type", "fld_right_type",
       "fld_branch_count", "fld_temporary", "fld_ondelete", "fld_onupdate", "fld_link_owner",
       "fld_linked_tables"},
      {{"3", "l", "ObjectPtr", "k", std::nullopt, "1", "M", "0", "1", "SET NULL", "CASCADE", "a", "a, b"},
       {"4", "m", "RdbLink", std::nullopt, "p", std::nullopt, std::nullopt, std::nullopt, "false",
        std::nullopt, std::nullopt, std::nullopt, std::nullopt}}};
  std::vector<ZCLI_SchemaLink> const links = readZarquineLinks(rows);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].id, "3");
  EXPECT_EQ(links[0].kind, "ObjectPtr");
  EXPECT_EQ(links[0].key_fields, "k");
  EXPECT_FALSE(links[0].pointer_fields);
  EXPECT_EQ(links[0].branch_count, "0");
  EXPECT_TRUE(links[0].temporary);
  EXPECT_EQ(links[0].on_delete, "SET NULL");
  EXPECT_EQ(links[0].on_update, "CASCADE");
  EXPECT_EQ(links[0].owner, "a");
  EXPECT_EQ(links[0].linked_tables, "a, b");
  EXPECT_FALSE(links[1].temporary);
  EXPECT_EQ(links[1].pointer_fields, "p");
  EXPECT_EQ(detectAITopics(links), (std::vector<std::string>{"objectptr", "relations"}));
}

TEST(NativeCatalogue, AFailingStatementStopsTheSnapshot) {
  smart_ptr<ScriptedSqlDatabase> database(new ScriptedSqlDatabase());
  database->script["SHOW TABLES"] = Table{{"fld_name", "fld_kind_str"}, {{"a", "USER"}}};
  ScriptEmptyTable(*database, "\"a\"");
  // SHOW LINKS is not in the script: it fails after every table was read.
  EXPECT_THROW(buildZarquineSchemaJson(*database), tqr::xException);
  EXPECT_EQ(database->ran.back(), "SHOW LINKS");
  // A statement without a cursor adds nothing.
  database->script["SHOW LINKS"] = std::nullopt;
  database->script["SHOW COLUMNS FROM \"a\""] = std::nullopt;
  EXPECT_NE(buildZarquineSchemaJson(*database).find("\"columns\":[]"), std::string::npos);
}

TEST(CatalogueRows, CellsByColumnName) {
  ZCLI_QueryRows const rows{{"a", "b", "a"}, {{"1", std::nullopt, "3"}, {"4"}}};
  EXPECT_EQ(rowValue(rows, 0, "a"), "1");
  EXPECT_FALSE(rowValue(rows, 0, "b"));
  EXPECT_EQ(rowText(rows, 0, "b"), "");
  EXPECT_FALSE(rowValue(rows, 1, "b"));
  EXPECT_FALSE(rowValue(rows, 2, "a"));
  EXPECT_FALSE(rowValue(rows, 0, "A"));
  struct Truth {
    OptionalText text;
    bool value;
  };
  Truth const truths[] = {{"1", true},    {"true", true}, {"TRUE", true}, {"True", false},      {"t", false},
                          {"yes", false}, {"0", false},   {"", false},    {std::nullopt, false}};
  for (Truth const& truth : truths) {
    SCOPED_TRACE(truth.text.value_or("(absent)"));
    EXPECT_EQ(isTrueText(truth.text), truth.value);
  }
  EXPECT_EQ(quoteSqlText("it's", '\''), "'it''s'");
  EXPECT_EQ(quoteSqlText("", '\''), "''");
}

TEST(CatalogueRows, NameListsSplitOutsideQuotes) {
  struct Case {
    OptionalText text;
    std::vector<std::string> names;
  };
  Case const cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {"a", {"a"}},
      {"a, b,c", {"a", "b", "c"}},
      {"\"x, y\", z", {"x, y", "z"}},
      {"\"q\"\"r\"", {"q\"r"}},
      {"a,,  b", {"a", "b"}},
      {" a , b", {" a ", "b"}},
      {"\"\", a", {"a"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    EXPECT_EQ(splitNameList(c.text), c.names);
  }
}

class SqliteCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    tqr::zsql::InstallSqliteEngine();
    mDatabase = tqr::zsql::CreateSqliteDatabase(
        smart_ptr<tqr::I_Location>(tqr::CreateDiskLocation((mFolder / "s.sqlite").c_str())), 10, 50);
    mDatabase->Create();
  }
  void TearDown() override {
    mDatabase = nullptr;
    tqr::zsql::SetSqliteExtension(nullptr);
  }

  tqr::test::TempFolder mFolder;
  smart_ptr<tqr::zsql::I_SqliteDatabase> mDatabase;
};

TEST_F(SqliteCatalogue, TablesViewsColumnsAndIndexesOfARealFile) {
  mDatabase->SqlExecute(tqr::zsql::StringOfUtf8(
      "CREATE TABLE \"it's\"(id INTEGER NOT NULL, name TEXT DEFAULT 'n', CHECK (id > 0));"
      "CREATE UNIQUE INDEX \"ix'1\" ON \"it's\"(name, id);"
      "CREATE INDEX ix2 ON \"it's\"(id * 2);"
      "CREATE TABLE b(x);"
      "CREATE VIEW v AS SELECT x FROM b;"));
  std::string const document = buildSqliteSchemaJson(*mDatabase);
  std::string const noNumbers = R"("max_length":null,"precision":null,"scale":null})";
  EXPECT_EQ(
      document,
      R"({"format":"zcli-ai-schema","version":1,"engine":"sqlite","objects":[)"
      R"({"schema":"main","name":"b","kind":"table","columns":[{"name":"x","type":"","nullable":true,)"
      R"("default":null,)" +
          noNumbers +
          R"(],"indexes":[],"constraints":[],"definition":null,"vendor":{}},)"
          R"({"schema":"main","name":"it's","kind":"table","columns":[{"name":"id","type":"INTEGER",)"
          R"("nullable":false,"default":null,)" +
          noNumbers + R"(,{"name":"name","type":"TEXT","nullable":true,"default":"'n'",)" + noNumbers +
          R"(],"indexes":[{"name":"ix2","unique":false,"columns":[""],"definition":null},)"
          R"({"name":"ix'1","unique":true,"columns":["name","id"],"definition":null}],"constraints":[],)"
          R"("definition":null,"vendor":{}},)"
          R"({"schema":"main","name":"v","kind":"view","columns":[],"indexes":[],"constraints":[],)"
          R"("definition":null,"vendor":{}}],"vendor":{"sqlite":{}}})");
}

TEST_F(SqliteCatalogue, AFileWithoutTablesAndAFailingStatement) {
  EXPECT_EQ(
      buildSqliteSchemaJson(*mDatabase),
      R"({"format":"zcli-ai-schema","version":1,"engine":"sqlite","objects":[],"vendor":{"sqlite":{}}})");
  EXPECT_THROW(querySqliteRows(*mDatabase, "SELECT * FROM nowhere"), tqr::xException);
  ZCLI_QueryRows const none = querySqliteRows(*mDatabase, "CREATE TABLE t(a)");
  EXPECT_TRUE(none.columns.empty());
  EXPECT_TRUE(none.rows.empty());
}

}  // namespace
}  // namespace ZCLI
