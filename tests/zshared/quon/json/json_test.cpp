// JSON text read into arrays and objects: the reader's leniency and its
// failures with their offsets, the roots the two containers take, and the
// conversion of a String to them.
#include "zshared/quon/json/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"

namespace quon {
namespace json_test {
namespace {

using namespace quon::internal;

// A compact text of a read value: null, true, false, numbers as %g, strings
// quoted, arrays and objects (members by sorted key) in brackets, an Error
// as "E:" and its message.
std::string shape(Any const& value) {
  Any v = unwrap(value);
  if (Error error = Error::cast(v); error.hasError()) return "E:" + std::string(error.message().u8());
  if (v.empty() || v.is_kind(ObjectType::NONE)) return "null";
  if (v.is_kind(ObjectType::BOOLEAN)) return Boolean(v).value() ? "true" : "false";
  if (v.is_kind(ObjectType::FLOAT)) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", Float(v).value());
    return text;
  }
  if (v.is_kind(ObjectType::STRING)) return "\"" + std::string(String(v).u8()) + "\"";
  if (!JsonArray::cast(v).empty()) {
    List_Generic items(v);
    std::string out = "[";
    for (unsigned i = 0; i < items.length(); ++i)
      out += (i ? "," : "") + shape(items.at(static_cast<int>(i)));
    return out + "]";
  }
  if (!JsonObject::cast(v).empty()) {
    JsonObject object(v);
    List_Generic keys = object.pairs().keys();
    std::vector<std::string> names;
    for (unsigned i = 0; i < keys.length(); ++i)
      names.push_back(std::string(String(keys.at(static_cast<int>(i))).u8()));
    std::sort(names.begin(), names.end());
    std::string out = "{";
    for (std::size_t i = 0; i < names.size(); ++i)
      out += (i ? "," : "") + names[i] + ":" + shape(object.get(String::fromUtf8(names[i])));
    return out + "}";
  }
  return "?";
}

std::string read(std::string const& text) {
  return shape(Any(parse_json(text)));
}

TEST(JsonReader, ReadsValuesLeniently) {
  struct row {
    char const* text;
    char const* expected;
  };
  row const rows[] = {
      {"null", "null"},
      {" true", "true"},
      {"false", "false"},
      {"[1, 2]", "[1,2]"},
      {"[1,]", "[1]"},
      {"[,1]", "[1]"},
      {"[1,,2]", "[1,2]"},
      {", 5", "5"},
      {"{\"a\" 1}", "{a:1}"},
      {"{\"a\"::1}", "{a:1}"},
      {"{\"a\":1 \"b\":2}", "{a:1,b:2}"},
      {"{\"a\":1,\"a\":2}", "{a:2}"},
      {"[1] x", "[1]"},
      {"1 2", "1"},
      {"nullx", "null"},
      {"0x10", "16"},
      {"-Infinity", "-inf"},
      {"1e999", "inf"},
      {"007", "7"},
      {"\"\\u00e9\"", "\"\xC3\xA9\""},
      {"\"\\u20AC\"", "\"\xE2\x82\xAC\""},
      {"\"a\\/b\\\\\\\"\"", "\"a/b\\\"\""},
      {"{\"k\": [true, null, {\"x\": \"y\"}]}", "{k:[true,null,{x:\"y\"}]}"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(read(r.text), r.expected);
  }
}

TEST(JsonReader, FailuresNameWhatAndWhere) {
  struct row {
    std::string text;
    char const* expected;
  };
  row const rows[] = {
      {"", "E:Unexpected end of data."},
      {"   ", "E:Unexpected end of data."},
      {"[1, 2", "E:Unexpected end of data."},
      {"\"abc", "E:Unexpected end of data."},
      {"{\"a\"}", "E:Unexpected character at 5"},
      {"{\"a\",1}", "E:Expected property value at 5"},
      {"{1:2}", "E:Expected key at 2"},
      {"{\"\":1}", "E:Expected non-empty key at 3"},
      {"[1:2]", "E:Expected property name or '}' at 3"},
      {"tru", "E:Expected property name or '}' at 1"},
      {"+1", "E:Expected property name or '}' at 1"},
      {".5", "E:Expected property name or '}' at 1"},
      {"-", "E:Expected number"},
      {"]", "E:Unexpected character at 1"},
      {"[}", "E:Unexpected character at 2"},
      {"\"a\\x\"", "E:Bad escaped character at 3"},
      {"\"\\u12G4\"", "E:Bad unicode escape at 5"},
      {std::string("\"a\x01\""), "E:Invalid string literal at 2"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(read(r.text), r.expected);
  }
}

// The reader keeps open containers on a stack of its own; the depth stays
// where releasing the nested lists, one release inside another, still fits
// the thread's stack.
TEST(JsonReader, DeepNestingCostsNoCallDepth) {
  std::string text(1000, '[');
  text += std::string(1000, ']');
  Any root = Any(parse_json(text));
  ASSERT_FALSE(JsonArray::cast(root).empty()) << shape(root);
  EXPECT_EQ(List_Generic(root).length(), 1u);
}

TEST(JsonContainers, FromStringTakesItsOwnRootOnly) {
  struct row {
    char const* name;
    Any made;
    char const* expected;
  };
  row const rows[] = {
      {"an array", JsonArray::fromString(String("[1, \"a\"]")), "[1,\"a\"]"},
      {"an object for an array", JsonArray::fromString(String("{}")),
       "E:The document doesn't contain an array."},
      {"a number for an array", JsonArray::fromString(String("5")),
       "E:The document doesn't contain an array."},
      {"an object", JsonObject::fromString(String("{\"a\": [1]}")), "{a:[1]}"},
      {"an array for an object", JsonObject::fromString(String("[]")),
       "E:The document doesn't contain an object."},
      {"a text that does not read", JsonObject::fromString(String("x")),
       "E:Expected property name or '}' at 1"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shape(r.made), r.expected);
  }
}

TEST(JsonContainers, ObjectMembersAndArrayItems) {
  JsonObject object;
  EXPECT_TRUE(object.empty());
  EXPECT_EQ(shape(object.set(String(""), Any(1.0))), "E:Empty key.");
  EXPECT_FALSE(object.set(String("a"), Any(1.0)).isError());
  EXPECT_FALSE(object.set(String("a"), Any(2.0)).isError()) << "a second set replaces the value";
  EXPECT_TRUE(object.contains(String("a")));
  EXPECT_EQ(object.length(), 1u);
  EXPECT_EQ(shape(object.get(String("a"))), "2");
  EXPECT_EQ(shape(object.get(String("missing"))), "null") << "an absent key reads as null";
  JsonArray array;
  EXPECT_EQ(array.length(), 0u);
  EXPECT_FALSE(array.append(Any(1.5)).isError());
  EXPECT_TRUE(array.append(Any(7)).isError()) << "a JSON number is a Float, never an Integer";
  EXPECT_TRUE(json_value_type().matches(object));
  EXPECT_TRUE(json_value_type().matches(array));
  EXPECT_TRUE(json_value_type().matches(None::value()));
  EXPECT_FALSE(json_value_type().matches(Any(3)));
  EXPECT_EQ(std::string(json_value_type().name().u8()), "JsonValue");
  EXPECT_EQ(std::string(JsonArray::getClass().name().u8()), "JsonArray");
  EXPECT_EQ(std::string(JsonObject::getClass().name().u8()), "JsonObject");
}

TEST(JsonContainers, AnObjectTellsItsWatchersOfEveryMemberChange) {
  JsonObject object;
  auto heard = std::make_shared<int>(0);
  static_cast<Any const&>(object).get()->watch(I_Callable<None>(
      make_closure_of<void, Any, Any>([heard](Any, Any) { ++*heard; }, String("json test watcher"))));
  ASSERT_FALSE(object.set(String("a"), Any(1.0)).isError());
  EXPECT_GE(*heard, 1) << "a set is told to the object's own watchers";
  int after_set = *heard;
  static_cast<void>(object.pairs().remove(String("a")));
  EXPECT_GT(*heard, after_set) << "and so is a removal";
  WeakRef_Generic weak(object);
  object = JsonObject(Any());
  EXPECT_TRUE(weak.lock().empty()) << "the subscription does not keep the object alive";
}

TEST(JsonContainers, AStringConvertsToAnArrayOrAnObject) {
  auto convert = [](char const* text, Class_Generic const& cls) {
    Union<I_Callable_Generic, None> bound =
        Any(String(text)).boundMethod(meta_method_untyped("__tryConvertTo__"));
    if (bound.empty()) return Any(Error(String("no __tryConvertTo__")));
    return I_Callable_Generic(static_cast<Any const&>(bound))(cls);
  };
  EXPECT_EQ(shape(convert("[true]", JsonArray::getClass())), "[true]");
  EXPECT_EQ(shape(convert("{\"k\": \"v\"}", JsonObject::getClass())), "{k:\"v\"}");
  EXPECT_EQ(shape(convert("[true]", JsonObject::getClass())), "E:The document doesn't contain an object.");
  EXPECT_EQ(shape(convert("[", JsonArray::getClass())), "E:Unexpected end of data.");
}

}  // namespace
}  // namespace json_test
}  // namespace quon
