// JSON values: checked texts, path operations on the document, conversions
// from texts, and the value's own forms.
#include "zshared/values/json/value_json.h"

#include <gtest/gtest.h>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace value_json_test {
namespace {

using test::Utf8;

class JsonValue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::MakeValue(kTypeLong); }

  static smart_ptr<Value_JSON_null> Document(const char* text) {
    smart_ptr<Value_JSON_null> value(new Value_JSON_null());
    value->put_String(String(text));
    return value;
  }
  static smart_ptr<I_Value> Text(const char* text, uint32_t code = kTypeString) {
    smart_ptr<I_Value> value(internal::CreateValue(code, 0));
    value->put_String(String(text));
    return value;
  }
  static JsonPath Path(std::initializer_list<const char*> steps) {
    JsonPath path(new ArrayOfClasses<String>());
    for (const char* step : steps) path->Append(String(step));
    return path;
  }
  static std::string Compact(const I_Value& value) { return Utf8(value.get_String(-1)); }
};

TEST_F(JsonValue, TextsAreCheckedWhenTheyComeIn) {
  smart_ptr<Value_JSON_null> value = Document("{\"a\": [1, 2]}");
  EXPECT_FALSE(value->get_IsNull());
  EXPECT_EQ(value->get_Type(), kTypeJSON);

  const char* broken = "{broken";
  try {
    value->put_String(String(broken));
    ADD_FAILURE() << "accepted";
  } catch (const xValueError& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_JSON_VALUE_INVALID);
    EXPECT_EQ(Utf8(error.get_Param(1)), broken);
  }
  EXPECT_THROW(value->put_String(broken, nullptr), xValueError);
  EXPECT_THROW(value->put_String(u"[1,", nullptr), xValueError);
  EXPECT_EQ(Compact(*value), "{\"a\": [1, 2]}") << "the previous document stays";

  value->put_String(u"[true]", nullptr);
  EXPECT_EQ(Compact(*value), "[true]");
  value->put_String("\"x\"", nullptr);
  EXPECT_EQ(Compact(*value), "\"x\"");
  value->put_String(static_cast<const char16_t*>(nullptr), nullptr);
  EXPECT_TRUE(value->get_IsNull());

  // Numbers go in as their text, which is JSON already.
  value->put_Long(12);
  EXPECT_EQ(Compact(*value), "12");
}

TEST_F(JsonValue, NodeKindsSizesAndTexts) {
  smart_ptr<Value_JSON_null> value =
      Document("{\"x\": 1, \"y\": [1, \"two\", null], \"a.b\": true, \"n\": null, \"o\": {\"k\": \"v\"}}");
  struct Case {
    const char* key;
    uint32_t type;
    uint32_t size;
    const char* text;
  };
  const Case cases[] = {
      {"x", kTypeDouble, 0, "1"},
      {"y", kTypeArray, 3, "[1,\"two\",null]"},
      {"a.b", kTypeBoolean, 0, "true"},
      {"n", kTypeBoolean, 0, "null"},
      {"o", kTypeJSON, 1, "{\"k\":\"v\"}"},
      {"missing", 0, 0, ""},
      {"a", 0, 0, ""},
  };
  for (const Case& c : cases) {
    const String key(c.key);
    EXPECT_EQ(value->get_Type(key), c.type) << c.key;
    EXPECT_EQ(value->get_ArraySize(key), c.size) << c.key;
    EXPECT_EQ(Utf8(value->get_JsonValue(key)), c.text) << c.key;
  }
  EXPECT_EQ(value->get_ArraySize(String()), 5u) << "the empty key names the root";
  EXPECT_EQ(value->get_Type(Path({"o", "k"})), kTypeString);
  EXPECT_EQ(value->get_Type(Path({"y", "1"})), kTypeString);
  EXPECT_EQ(value->get_Type(Path({"y", "7"})), 0u);

  smart_ptr<I_Value> second = value->get_ValueFromArray(String("y"), 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(test::Text(*second), "two");
  EXPECT_FALSE(value->get_ValueFromArray(String("y"), 3));
  EXPECT_FALSE(value->get_ValueFromArray(String("missing"), 0));

  smart_ptr<I_Value> list = value->get_Value(String("y"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->get_Type(), kTypeArray);
  EXPECT_EQ(Utf8(Array2JSON(list.get())), "[1,\"two\",null]");
  EXPECT_EQ(value->get_Value(String("o"))->get_Type(), kTypeJSON);
  EXPECT_FALSE(value->get_Value(String("missing")));
  EXPECT_TRUE(value->isValid());
}

TEST_F(JsonValue, ChangesArePrintedBack) {
  smart_ptr<Value_JSON_null> value = Document("{\"list\": [1, 2]}");

  value->set_Value(String("name"), Text("hello").get(), true);
  EXPECT_EQ(Compact(*value), "{\"list\":[1,2],\"name\":\"hello\"}");
  value->set_Value(String("other"), Text("x").get(), false);
  EXPECT_EQ(Utf8(value->get_JsonValue(String("other"))), "") << "no member is made without create";

  smart_ptr<Value_JSON_null> inner = Document("{\"deep\": [true]}");
  value->set_Value(String("name"), inner.get(), false);
  EXPECT_EQ(Utf8(value->get_JsonValue(String("name"))), "{\"deep\":[true]}");

  smart_ptr<I_Value> numbers = JSON2Array(String("[1, 2.5]"), false);
  value->set_Value(String("numbers"), numbers.get(), true);
  EXPECT_EQ(Utf8(value->get_JsonValue(String("numbers"))), "[1,2.5]");
  value->remove_Value(String("numbers"));

  value->insert_Value(Path({"list", "1"}), Text("mid").get());
  EXPECT_EQ(Utf8(value->get_JsonValue(String("list"))), "[1,\"mid\",2]");
  value->insert_Value(String("list"), Text("ignored").get());
  EXPECT_EQ(Utf8(value->get_JsonValue(String("list"))), "[1,\"mid\",2]") << "an existing member stays";

  value->insert_ValueToArray(String("list"), Text("end").get());
  EXPECT_EQ(Utf8(value->get_JsonValue(String("list"))), "[1,\"mid\",2,\"end\"]");
  const std::string before = Compact(*value);
  value->insert_ValueToArray(String("missing"), Text("x").get());
  EXPECT_EQ(Compact(*value), before);

  value->remove_Value(Path({"list", "0"}));
  value->remove_Value(String("name"));
  EXPECT_EQ(Compact(*value), "{\"list\":[\"mid\",2,\"end\"]}");

  // Without a root there is no document: the value becomes NULL.
  value->remove_Value(String());
  EXPECT_TRUE(value->get_IsNull());
  value->set_Value(String(), Text("again").get(), true);
  EXPECT_EQ(Compact(*value), "\"again\"");
}

TEST_F(JsonValue, TextsConvertIntoJson) {
  struct Case {
    uint32_t type;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {kTypeString, "12", "12"},
      {kTypeString, "abc", "\"abc\""},
      {kTypeText, "{\"a\":1}", "{\"a\":1}"},
      {kTypeVarChar, "say \"hi\"", "\"say \\\"hi\\\"\""},
      {kTypeString, "", "\"\""},
  };
  for (const Case& c : cases) {
    smart_ptr<I_Value> target(internal::CreateValue(kTypeJSON, 0));
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->get_IsNull());
    target->Assign(*Text(c.text, c.type));
    EXPECT_EQ(Compact(*target), c.expected) << c.text;

    smart_ptr<I_Value> direct(internal::CreateValue(kTypeJSON, 0));
    EXPECT_TRUE(ConvertValue(Text(c.text, c.type).get(), direct.get()));
    EXPECT_EQ(Compact(*direct), c.expected) << c.text;
  }
  smart_ptr<I_Value> copy(internal::CreateValue(kTypeJSON, 0));
  copy->Assign(*Document("[1, 2]"));
  EXPECT_EQ(Compact(*copy), "[1, 2]");
}

TEST_F(JsonValue, CopiesAndForms) {
  smart_ptr<Value_JSON_null> value = Document("{\"k\": [1]}");
  value->put_IsRemote(true);
  smart_ptr<I_Value> copy = value->Clone(true);
  EXPECT_EQ(copy->get_Type(), kTypeJSON);
  EXPECT_EQ(Compact(*copy), Compact(*value));
  EXPECT_TRUE(copy->get_IsRemote());
  smart_ptr<I_Value> empty = value->Clone(false);
  EXPECT_EQ(empty->get_Type(), kTypeJSON);
  EXPECT_TRUE(empty->get_IsNull());
  EXPECT_GE(empty->get_Allocated(), value->get_Allocated());

  EXPECT_NE(value->QueryInterface(kIID_I_ValueJson), nullptr);
  EXPECT_EQ(value->QueryInterface(kIID_I_ValueJson), static_cast<I_ValueJson*>(value.get()));
  EXPECT_EQ(value->QueryInterface(kIID_I_ValueArray), nullptr);

  value->put_IsRemote(false);
  test::ExpectStoredFormsRoundTrip(*value, "json");
  EXPECT_EQ(Utf8(value->get_TypeString(nullptr)), Utf8(TypeCode2String(kTypeJSON)));
}

}  // namespace
}  // namespace value_json_test
}  // namespace tqr
