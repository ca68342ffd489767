#include "zshared/values/documents/json_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace json_parse_test {
namespace {

struct Parsed {
  std::vector<char> buffer;
  JsonAllocator allocator;
  JsonValue value;
  JsonParseStatus status;
  char* end = nullptr;

  explicit Parsed(const std::string& text) : buffer(text.begin(), text.end()) {
    buffer.push_back(0);
    status = json_parse(buffer.data(), &end, &value, allocator);
  }
};

std::vector<JsonNode*> Nodes(const JsonValue& v) {
  std::vector<JsonNode*> nodes;
  for (JsonNode* n = v.toNode(); n != nullptr; n = n->next) nodes.push_back(n);
  return nodes;
}

TEST(JsonParse, TaggedValueLayout) {
  EXPECT_EQ(JsonValue().getTag(), kJsonNull);
  EXPECT_TRUE(JsonValue(-1.5).isDouble());
  EXPECT_EQ(JsonValue(-1.5).toNumber(), -1.5);
  JsonValue t(kJsonBool, uint64_t(1));
  EXPECT_EQ(t.getTag(), kJsonBool);
  EXPECT_TRUE(t.toBool());
  int anchor = 0;
  JsonValue p(kJsonArray, static_cast<const void*>(&anchor));
  EXPECT_EQ(p.getTag(), kJsonArray);
  EXPECT_EQ(reinterpret_cast<int*>(p.getPayload()), &anchor);
}

TEST(JsonParse, ReadsNestedDocumentsInOrder) {
  Parsed p(
      " {\"a\": [1, -2.5e2, 0.125, true, false, null], \"s\": \"q\\\"\\\\\\/\\n\\u00e9\\u20AC\", \"o\": {}} "
      "tail");
  ASSERT_EQ(p.status, kJsonOk);
  EXPECT_EQ(std::string(p.end), " tail");
  ASSERT_EQ(p.value.getTag(), kJsonObject);
  auto members = Nodes(p.value);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_STREQ(members[0]->key, "a");
  auto items = Nodes(members[0]->value);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0]->value.toNumber(), 1.0);
  EXPECT_EQ(items[1]->value.toNumber(), -250.0);
  EXPECT_EQ(items[2]->value.toNumber(), 0.125);
  EXPECT_EQ(items[3]->value.getTag(), kJsonBool);
  EXPECT_TRUE(items[3]->value.toBool());
  EXPECT_FALSE(items[4]->value.toBool());
  EXPECT_EQ(items[5]->value.getTag(), kJsonNull);
  EXPECT_STREQ(members[1]->value.toString(), "q\"\\/\n\xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(members[2]->value.getTag(), kJsonObject);
  EXPECT_EQ(members[2]->value.toNode(), nullptr);
}

TEST(JsonParse, StatusCodesOfMalformedTexts) {
  struct Case {
    std::string text;
    JsonParseStatus status;
  } const cases[] = {
      {"-x", kJsonBadNumber},
      {"[1x]", kJsonBadNumber},
      {"[1.]", kJsonBadNumber},
      {"[1e]", kJsonBadNumber},
      {"\"ab", kJsonBadString},
      {"\"\\q\"", kJsonBadString},
      {"\"\\u12G4\"", kJsonBadString},
      {"tru", kJsonBadIdentifier},
      {"nulls", kJsonBadIdentifier},
      {std::string(33, '['), kJsonStackOverflow},
      {"}", kJsonStackUnderflow},
      {"[1}", kJsonMismatchBracket},
      {"{1:2}", kJsonUnquotedKey},
      {"{[1]:2}", kJsonUnquotedKey},
      {"[1,", kJsonBreakingBad},
      {"", kJsonBreakingBad},
      {"[1 2]", kJsonUnexpectedCharacter},
      {"[,1]", kJsonUnexpectedCharacter},
      {"[1,]", kJsonUnexpectedCharacter},
      {"{\"a\" 1}", kJsonUnexpectedCharacter},
      {"{\"a\":}", kJsonUnexpectedCharacter},
      {"[1:2]", kJsonUnexpectedCharacter},
      {"@", kJsonUnexpectedCharacter},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.text).status, c.status) << c.text;
  std::string deep = std::string(32, '[') + std::string(32, ']');
  EXPECT_EQ(Parsed(deep).status, kJsonOk);
}

TEST(JsonParse, AllocatorServesSmallAndOversizedRequests) {
  JsonAllocator allocator;
  auto* a = static_cast<char*>(allocator.allocate(10, 8));
  auto* b = static_cast<char*>(allocator.allocate(3, 8));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
  EXPECT_EQ(b - a, 16);  // same zone, next aligned slot
  auto* big = static_cast<char*>(allocator.allocate(100000, 16));
  ASSERT_TRUE(big);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 16, 0u);
  big[99999] = 1;
  auto* c = static_cast<char*>(allocator.allocate(8, 8));
  EXPECT_EQ(c - b, 8);  // the head zone still serves small requests
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(allocator.allocate(24, 8));
  EXPECT_EQ(allocator.allocate(8, 3), nullptr);
}

TEST(JsonParse, SimpleValueLooksUpEveryMatchingKey) {
  Parsed p("{\"Name\": \"x\", \"n\": 2.5, \"b\": true, \"arr\": [], \"NAME\": \"y\"}");
  ASSERT_EQ(p.status, kJsonOk);
  String out;
  EXPECT_TRUE(GetSimpleValue(p.value, String("name"), out));
  EXPECT_EQ(std::string(out.getBufferUtf8()), "xy");
  String number;
  EXPECT_TRUE(GetSimpleValue(p.value, String("N"), number));
  EXPECT_EQ(std::string(number.getBufferUtf8()), "2.5");
  String flag;
  EXPECT_TRUE(GetSimpleValue(p.value, String("b"), flag));
  EXPECT_EQ(std::string(flag.getBufferUtf8()), "true");
  String none;
  EXPECT_FALSE(GetSimpleValue(p.value, String("arr"), none));
  EXPECT_FALSE(GetSimpleValue(p.value, String("missing"), none));
  Parsed empty("{}");
  EXPECT_FALSE(GetSimpleValue(empty.value, String("a"), none));
}

}  // namespace
}  // namespace json_parse_test
}  // namespace tqr
