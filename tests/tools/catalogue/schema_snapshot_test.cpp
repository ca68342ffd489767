#include "tools/catalogue/schema_snapshot.h"

#include <gtest/gtest.h>

#include "support/kernel_environment.h"

namespace ZCLI {
namespace schema_snapshot_test {
namespace {

std::string Document(std::string_view engine, std::vector<ZCLI_SchemaObject> objects,
                     std::vector<ZCLI_SchemaLink> const* links = nullptr,
                     std::vector<std::string> const* topics = nullptr) {
  return buildAISchemaJson(engine, std::move(objects), links, topics);
}

// The reference's address as the document writes it, slashes escaped.
std::string EscapedUrl() {
  std::ostringstream out;
  writeSchemaJsonString(out, nativeSqlReferenceUrl());
  std::string const quoted = out.str();
  return quoted.substr(1, quoted.size() - 2);
}

TEST(SchemaSnapshot, EmptyDatabasesPerEngine) {
  EXPECT_EQ(
      Document("duckdb", {}),
      R"({"format":"zcli-ai-schema","version":1,"engine":"duckdb","objects":[],"vendor":{"duckdb":{}}})");
  EXPECT_EQ(
      Document("sqlite", {}),
      R"({"format":"zcli-ai-schema","version":1,"engine":"sqlite","objects":[],"vendor":{"sqlite":{}}})");
  std::vector<ZCLI_SchemaLink> const links;
  std::vector<std::string> const topics;
  EXPECT_EQ(
      Document("didorudedi", {}, &links, &topics),
      R"({"format":"zcli-ai-schema","version":1,"engine":"didorudedi","objects":[],"vendor":{"didorudedi":)"
      R"({"links":[],"guidance":{"id":"zarquine-zsql","documentation_url":")" +
          EscapedUrl() + R"(","detected_topics":[]}}}})");
}

TEST(SchemaSnapshot, AnObjectWithEveryMemberInItsPlace) {
  ZCLI_SchemaObject object;
  object.schema = "main";
  object.name = "t";
  object.kind = "table";
  object.columns.push_back({"id", "INTEGER", false, std::nullopt, "255", std::nullopt, "0"});
  object.columns.push_back({"s", "TEXT", true, "", "-1", "10.5", ""});
  object.indexes.push_back({"i", true, {"id", "s"}, "CREATE INDEX i"});
  object.indexes.push_back({"j", false, {}, std::nullopt});
  object.constraints.push_back({"c", "Check", "id > 0"});
  EXPECT_EQ(
      Document("sqlite", {object}),
      R"({"format":"zcli-ai-schema","version":1,"engine":"sqlite","objects":[{"schema":"main","name":"t",)"
      R"("kind":"table","columns":[{"name":"id","type":"INTEGER","nullable":false,"default":null,)"
      R"("max_length":255,"precision":null,"scale":0},{"name":"s","type":"TEXT","nullable":true,)"
      R"("default":"","max_length":null,"precision":null,"scale":null}],"indexes":[{"name":"i",)"
      R"("unique":true,"columns":["id","s"],"definition":"CREATE INDEX i"},{"name":"j","unique":false,)"
      R"("columns":[],"definition":null}],"constraints":[{"name":"c","kind":"Check",)"
      R"("definition":"id > 0"}],"definition":null,"vendor":{}}],"vendor":{"sqlite":{}}})");
}

TEST(SchemaSnapshot, ObjectsSortBySchemaThenNameBytewise) {
  auto object = [](OptionalText schema, std::string name) {
    ZCLI_SchemaObject made;
    made.schema = std::move(schema);
    made.name = std::move(name);
    made.kind = "table";
    return made;
  };
  std::string const document =
      Document("duckdb", {object("s2", "a"), object("s1", "b"), object(std::nullopt, "c"), object("s1", "B"),
                          object("s1", "\xC3\xA9"), object("s1", "ba")});
  std::vector<std::string> order;
  for (size_t at = document.find("\"name\":\""); at != std::string::npos;
       at = document.find("\"name\":\"", at + 1))
    order.push_back(document.substr(at + 8, document.find('"', at + 8) - at - 8));
  EXPECT_EQ(order, (std::vector<std::string>{"c", "B", "b", "ba", "\xC3\xA9", "a"}));
  EXPECT_NE(document.find(R"({"schema":null,"name":"c")"), std::string::npos);
}

TEST(SchemaSnapshot, StringsAreEscapedAsJsonAndNumbersAreDigitsOnly) {
  struct Row {
    std::string text;
    std::string json;
  };
  Row const strings[] = {{"a\"b", R"("a\"b")"},         {"a/b", R"("a\/b")"},  {"a\\b", R"("a\\b")"},
                         {"l1\nl2", R"("l1\u000al2")"}, {"\t", R"("\u0009")"}, {"\x1F", R"("\u001f")"},
                         {"Ключ", "\"Ключ\""},          {"", R"("")"}};
  for (Row const& row : strings) {
    SCOPED_TRACE(row.json);
    std::ostringstream out;
    writeSchemaJsonString(out, row.text);
    EXPECT_EQ(out.str(), row.json);
  }
  struct Number {
    OptionalText text;
    char const* json;
  };
  Number const numbers[] = {{"255", "255"},   {"0", "0"},    {"-1", "null"},
                            {"10.5", "null"}, {"", "null"},  {std::nullopt, "null"},
                            {" 1", "null"},   {"+1", "null"}};
  for (Number const& number : numbers) {
    SCOPED_TRACE(number.text.value_or("(absent)"));
    std::ostringstream out;
    writeSchemaJsonNumber(out, number.text);
    EXPECT_EQ(out.str(), number.json);
  }
}

TEST(SchemaSnapshot, LinksAreWrittenWholeAndSuggestTopics) {
  ZCLI_SchemaLink link{"7", "owns", "BinaryLink", "a, b",       std::nullopt, "1",     "M",
                       "2", true,   "CASCADE",    std::nullopt, "t1",         "t1, t2"};
  std::vector<ZCLI_SchemaLink> const links = {link};
  std::vector<std::string> const topics = detectAITopics(links);
  EXPECT_EQ(
      Document("didorudedi", {}, &links, &topics),
      R"({"format":"zcli-ai-schema","version":1,"engine":"didorudedi","objects":[],"vendor":{"didorudedi":)"
      R"({"links":[{"id":"7","name":"owns","kind":"BinaryLink","key_fields":"a, b","pointer_fields":null,)"
      R"("left_type":"1","right_type":"M","branch_count":"2","temporary":true,"on_delete":"CASCADE",)"
      R"("on_update":null,"owner":"t1","linked_tables":"t1, t2"}],"guidance":{"id":"zarquine-zsql",)"
      R"("documentation_url":")" +
          EscapedUrl() + R"(","detected_topics":["binary-link","relations"]}}}})");

  struct Case {
    std::vector<std::string> kinds;
    std::vector<std::string> topics;
  };
  Case const cases[] = {
      {{}, {}},
      {{"RdbLink"}, {"relations"}},
      {{"BinaryLink", "BinaryLink", "RdbLink"}, {"binary-link", "relations"}},
      {{"ObjectPtr"}, {"objectptr", "relations"}},
      {{"ObjectPtr", "BinaryLink"}, {"binary-link", "objectptr", "relations"}},
      {{"binarylink", "Objectptr"}, {"relations"}},
  };
  for (Case const& c : cases) {
    std::vector<ZCLI_SchemaLink> made;
    std::string trace;
    for (std::string const& kind : c.kinds) {
      made.push_back({"1", "l", kind, {}, {}, {}, {}, {}, false, {}, {}, {}, {}});
      trace += kind + " ";
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(detectAITopics(made), c.topics);
  }
}

}  // namespace
}  // namespace schema_snapshot_test
}  // namespace ZCLI
