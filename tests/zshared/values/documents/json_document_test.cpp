#include "zshared/values/documents/json_document.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "support/kernel_strings.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace json_document_test {
namespace {

std::string Utf8(const String& s) {
  const char* text = s.getBufferUtf8();
  return text != nullptr ? std::string(text) : std::string();
}

JsonPath Path(std::initializer_list<const char*> elements) {
  JsonPath path(new ArrayOfClasses<String>());
  for (const char* e : elements) path->Append(String(e));
  return path;
}

std::string Compact(const Json& json) {
  return Utf8(json.PrintUnformatted());
}

TEST(JsonDocument, TypesAndSizesOfParsedRoots) {
  struct Case {
    const char* text;
    Json::Type type;
    int size;
  } const cases[] = {
      {"false", Json::kFalse, 0},
      {" \n\ttrue", Json::kTrue, 0},
      {"null", Json::kNull, 0},
      {"-2.5e1", Json::kNumber, 0},
      {"\"x\"", Json::kString, 0},
      {"[1, 2.5, \"x\"]", Json::kArray, 3},
      {"{\"a\":1,\"b\":2}", Json::kObject, 2},
  };
  for (const Case& c : cases) {
    Json json(c.text);
    ASSERT_TRUE(json.isValid()) << c.text;
    EXPECT_EQ(json.get_Type(), c.type) << c.text;
    EXPECT_EQ(json.get_ArraySize(), c.size) << c.text;
  }
  Json none(nullptr);
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.get_Type(), Json::kFalse);
  EXPECT_EQ(none.get_ArraySize(), 0);
  EXPECT_TRUE(none.Print().isEmpty());
}

TEST(JsonDocument, ErrorTextIsACopyThatOutlivesTheBuffer) {
  {
    auto text = std::make_unique<std::string>("{\"a\": [1, 2,, 3]}");
    Json bad(text->c_str());
    EXPECT_FALSE(bad.isValid());
    text.reset();  // the parsed buffer is gone before the error is read
  }
  EXPECT_EQ(Utf8(Json::get_ErrorStr()), ", 3]}");
  Json good("[]");
  EXPECT_TRUE(Json::get_ErrorStr().isEmpty());
}

TEST(JsonDocument, PrintCutsAfterTheMaximumLength) {
  Json json("{\"key\": [1, 2]}");
  EXPECT_EQ(Compact(json), "{\"key\":[1,2]}");
  EXPECT_EQ(Utf8(json.PrintUnformatted(4)), "{\"ke");
  EXPECT_EQ(Utf8(json.PrintUnformatted(0)), "");
  EXPECT_NE(Utf8(json.Print()).find('\n'), std::string::npos);
}

TEST(JsonDocument, LookUpsIgnoreLetterCaseAndReturnCopies) {
  Json json("{\"name\": \"Zo\\u00eb\", \"n\": 5, \"list\": [10, {\"k\": true}]}");
  EXPECT_EQ(Utf8(json.get_JsonValue("NAME")), "Zo\xc3\xab");
  EXPECT_TRUE(json.get_JsonValue("n").isEmpty());  // not a string
  EXPECT_TRUE(json.get_JsonValue("missing").isEmpty());

  std::unique_ptr<Json> item(json.get_Object(Path({"LIST", "1", "k"})));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->get_Type(), Json::kTrue);
  EXPECT_FALSE(std::unique_ptr<Json>(json.get_Object(Path({"list", "7"}))));
  EXPECT_FALSE(std::unique_ptr<Json>(json.get_Object(Path({"nope", "x"}))));
  // An empty path is the root itself.
  EXPECT_EQ(Compact(*std::unique_ptr<Json>(json.get_Object(Path({})))), Compact(json));

  std::unique_ptr<Json> list(json.get_ObjectItem(String("List")));
  ASSERT_TRUE(list);
  list->AddNullItemToArray();  // changing the copy leaves the document alone
  EXPECT_EQ(list->get_ArraySize(), 3);
  EXPECT_EQ(Compact(*std::unique_ptr<Json>(json.get_ObjectItem(String("list")))), "[10,{\"k\":true}]");
  EXPECT_EQ(Compact(*std::unique_ptr<Json>(list->get_ArrayItem(0))), "10");
  EXPECT_FALSE(std::unique_ptr<Json>(list->get_ArrayItem(-1)));
}

TEST(JsonDocument, InsertValueAtArrayIndexesAndObjectKeys) {
  Json value("\"v\"");
  struct Case {
    const char* path;
    const char* expected;
  } const cases[] = {
      {"2", "{\"a\":[0,1,\"v\",2,3],\"o\":{\"k\":1}}"},
      {"0", "{\"a\":[\"v\",0,1,2,3],\"o\":{\"k\":1}}"},
      {"4", "{\"a\":[0,1,2,3,\"v\"],\"o\":{\"k\":1}}"},
      {"10", "{\"a\":[0,1,2,3,\"v\"],\"o\":{\"k\":1}}"},
  };
  for (const Case& c : cases) {
    Json json("{\"a\": [0, 1, 2, 3], \"o\": {\"k\": 1}}");
    json.InsertValue(&value, Path({"a", c.path}));
    EXPECT_EQ(Compact(json), c.expected) << c.path;
  }
  Json json("{\"a\": [0], \"o\": {\"k\": 1}}");
  json.InsertValue(&value, Path({"o", "K"}));  // an existing key is left unchanged
  json.InsertValue(&value, Path({"o", "new"}));
  json.InsertValue(&value, Path({"missing", "x"}));
  EXPECT_EQ(Compact(json), "{\"a\":[0],\"o\":{\"k\":1,\"new\":\"v\"}}");

  Json empty;
  empty.InsertValue(&value, Path({}));  // becomes the root only of an empty document
  EXPECT_EQ(Compact(empty), "\"v\"");
  Json seven("7");
  empty.InsertValue(&seven, Path({}));
  EXPECT_EQ(Compact(empty), "\"v\"");
}

TEST(JsonDocument, SetValueReplacesAndCreatesOnRequest) {
  Json value("[true]");
  Json json("{\"a\": [0, 1], \"o\": {\"k\": 1}}");
  json.SetValue(&value, Path({"a", "1"}), false);
  json.SetValue(&value, Path({"a", "5"}), true);  // no child there: nothing
  json.SetValue(&value, Path({"o", "K"}), false);
  json.SetValue(&value, Path({"o", "m"}), false);
  EXPECT_EQ(Compact(json), "{\"a\":[0,[true]],\"o\":{\"k\":[true]}}");
  json.SetValue(&value, Path({"o", "m"}), true);
  EXPECT_EQ(Compact(json), "{\"a\":[0,[true]],\"o\":{\"k\":[true],\"m\":[true]}}");
  json.SetValue(&value, Path({}), false);
  EXPECT_EQ(Compact(json), "[true]");
}

TEST(JsonDocument, RemoveValueDeletesNodesOrTheWholeTree) {
  Json json("{\"a\": [0, 1, 2], \"B\": 1, \"c\": 2}");
  json.RemoveValue(Path({"a", "1"}));
  json.RemoveValue(Path({"a", "9"}));
  json.RemoveValue(Path({"b"}));
  json.RemoveValue(Path({"zz", "q"}));
  EXPECT_EQ(Compact(json), "{\"a\":[0,2],\"c\":2}");
  json.RemoveValue(Path({}));
  EXPECT_FALSE(json.isValid());
  json.RemoveValue(Path({"a"}));  // nothing left to remove from
  EXPECT_FALSE(json.isValid());
}

TEST(JsonDocument, AddingBuildsObjectsAndArrays) {
  Json json;
  json.AddItemToObject("ignored", nullptr);  // no root yet
  EXPECT_FALSE(json.isValid());
  json.CreateObject();
  Json inner("[1]");
  json.AddItemToObject("x", &inner);
  json.AddItemToObject("y", nullptr);
  json.AddNullToObject("z");
  EXPECT_EQ(Compact(json), "{\"x\":[1],\"y\":\"\",\"z\":null}");
  json.CreateArray();
  json.AddItemToArray(&inner);
  json.AddItemToArray(nullptr);
  json.AddNullItemToArray();
  EXPECT_EQ(Compact(json), "[[1],\"\",null]");
}

TEST(JsonDocument, ScalarValuesByKind) {
  struct Case {
    const char* text;
    uint32_t type;
    bool isNull;
    const char* asText;
  } const cases[] = {
      {"true", kTypeBoolean, false, nullptr}, {"false", kTypeBoolean, false, nullptr},
      {"null", kTypeBoolean, true, nullptr},  {"3", kTypeLLong, false, "3"},
      {"3.0", kTypeLLong, false, "3"},        {"-2147483648", kTypeLLong, false, "-2147483648"},
      {"3.5", kTypeDouble, false, nullptr},   {"4294967296", kTypeDouble, false, nullptr},
      {"1e300", kTypeDouble, false, nullptr},
  };
  for (const Case& c : cases) {
    smart_ptr<I_Value> value = Json(c.text).get_Value(false);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(value->get_Type(), c.type) << c.text;
    EXPECT_EQ(value->get_IsNull(), c.isNull) << c.text;
    if (c.asText != nullptr) {
      EXPECT_EQ(Utf8(value->get_String()), c.asText) << c.text;
    }
  }
  smart_ptr<I_Value> text = Json("\"Zo\\u00eb\"").get_Value(false);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->get_Type(), kTypeString);
  EXPECT_EQ(text->get_MaxChars(), 3u);
  EXPECT_EQ(Utf8(text->get_String()), "Zo\xc3\xab");
  EXPECT_TRUE(Json("true").get_Value(false)->get_Boolean());
  EXPECT_FALSE(Json("false").get_Value(false)->get_Boolean());
  EXPECT_TRUE(Json("null").get_Value(false)->get_IsNullable());
  EXPECT_DOUBLE_EQ(Json("3.5").get_Value(false)->get_Double(), 3.5);
  EXPECT_FALSE(Json().get_Value(true));
}

TEST(JsonDocument, MatricesOfRowsOfValues) {
  Json json("{\"m\": [[1, 2], [3], 4, []], \"r\": [1, 2.5], \"e\": [], \"s\": 5}");
  JsonValueMatrix rows = json.get_Matrix("M");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->get_Count(), 4u);
  ASSERT_EQ(rows->get_ItemAt(1)->get_Count(), 2u);
  EXPECT_EQ(rows->get_ItemAt(1)->get_ItemAt(2)->get_LLong(), 2);
  EXPECT_EQ(rows->get_ItemAt(2)->get_Count(), 1u);
  EXPECT_FALSE(rows->get_ItemAt(3));  // not an array
  EXPECT_FALSE(rows->get_ItemAt(4));  // empty

  JsonValueMatrix single = json.get_Matrix("r");
  ASSERT_TRUE(single);
  ASSERT_EQ(single->get_Count(), 1u);
  ASSERT_EQ(single->get_ItemAt(1)->get_Count(), 2u);
  EXPECT_EQ(single->get_ItemAt(1)->get_ItemAt(2)->get_Type(), kTypeDouble);

  ASSERT_TRUE(json.get_Matrix("e"));
  EXPECT_EQ(json.get_Matrix("e")->get_Count(), 0u);
  EXPECT_FALSE(json.get_Matrix("s"));
  EXPECT_FALSE(json.get_Matrix("absent"));
}

TEST(JsonDocument, MatricesOfText) {
  Json json("{\"m\": [[1, 2.5, true], [\"x\", null, false]]}");
  JsonStringMatrix rows = json.get_Strings_Matrix("m");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->get_Count(), 2u);
  const auto& first = rows->get_ItemAt(1);
  ASSERT_EQ(first->get_Count(), 3u);
  EXPECT_EQ(Utf8(first->get_ItemAt(1)), "1");
  EXPECT_EQ(Utf8(first->get_ItemAt(2)), Utf8(Json("2.5").get_Value(true)->get_String()));
  EXPECT_EQ(Utf8(rows->get_ItemAt(2)->get_ItemAt(1)), "x");
  EXPECT_EQ(Utf8(rows->get_ItemAt(2)->get_ItemAt(3)), Utf8(Json("false").get_Value(true)->get_String()));
  EXPECT_FALSE(json.get_Strings_Matrix("nothing"));
}

}  // namespace
}  // namespace json_document_test
}  // namespace tqr
