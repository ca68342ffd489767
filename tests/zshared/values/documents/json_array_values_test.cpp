// JSON arrays and objects as values: Array values with the most common item
// type or Variant items, and JSON values holding an object's compact text.
#include <gtest/gtest.h>

#include <string>

#include "support/kernel_strings.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/documents/json_document.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace json_array_values_test {
namespace {

std::string Utf8(const String& s) {
  const char* text = s.getBufferUtf8();
  return text != nullptr ? std::string(text) : std::string();
}

class JsonArrayValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::UseKernelStrings();
    internal::RegisterStandardValues();
  }
  static I_ValueArray* Items(const smart_ptr<I_Value>& value) {
    return value ? static_cast<I_ValueArray*>(value->QueryInterface(kIID_I_ValueArray)) : nullptr;
  }
};

TEST_F(JsonArrayValues, ItemsTakeTheMostCommonType) {
  struct Case {
    const char* text;
    uint32_t itemsType;
    const char* asJson;
  } const cases[] = {
      {"[1, 2.5, \"x\"]", kTypeString, "[\"1\",\"2.5\",\"x\"]"},
      {"[1, 2.5, true]", kTypeDouble, "[1,2.5,1]"},
      {"[true, null, false]", kTypeBoolean, "[true,null,false]"},
      {"[]", kTypeBoolean, "[]"},
      {"[1, [2, 3], 4]", kTypeDouble, "[1,null,4]"},
  };
  for (const Case& c : cases) {
    smart_ptr<I_Value> value = Json(c.text).get_Value(false);
    I_ValueArray* items = Items(value);
    ASSERT_NE(items, nullptr) << c.text;
    EXPECT_EQ(value->get_Type(), kTypeArray) << c.text;
    EXPECT_FALSE(value->get_IsNull()) << c.text;
    EXPECT_EQ(items->get_ItemsType(), c.itemsType) << c.text;
    EXPECT_EQ(Utf8(Array2JSON(value.get())), c.asJson) << c.text;
  }
}

TEST_F(JsonArrayValues, VariantItemsKeepEachKind) {
  smart_ptr<I_Value> value = Json("[1, 2.5, \"x\", null, {\"k\": 1}]").get_Value(true);
  I_ValueArray* items = Items(value);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->get_ItemsType(), kTypeVariant);
  ASSERT_EQ(items->get_DimSize(), 5u);
  const uint32_t kinds[] = {kTypeLLong, kTypeDouble, kTypeString};
  for (uint32_t i = 1; i <= 3; ++i) {
    smart_ptr<I_Value> item = items->get_ValueAt(i);
    auto* variant = static_cast<I_ValueVariant*>(item->QueryInterface(kIID_I_ValueVariant));
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->get_VariantValueType(), kinds[i - 1]) << i;
  }
  EXPECT_TRUE(items->get_ValueAt(4)->get_IsNull());
  EXPECT_EQ(Utf8(Array2String(value.get())), "[LLONG'1',DOUBLE'2.5','x',NULL,'{\"k\":1}']");
}

TEST_F(JsonArrayValues, ObjectsAreJsonValues) {
  smart_ptr<I_Value> value = Json("{ \"a\" : [1, 2], \"b\": {} }").get_Value(false);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get_Type(), kTypeJSON);
  EXPECT_EQ(Utf8(value->get_String(-1)), "{\"a\":[1,2],\"b\":{}}");

  // Rows of a matrix may hold arrays and objects as well.
  JsonValueMatrix rows = Json("{\"m\": [[[1], {\"o\": 2}]]}").get_Matrix("m");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->get_Count(), 1u);
  EXPECT_EQ(rows->get_ItemAt(1)->get_ItemAt(1)->get_Type(), kTypeArray);
  EXPECT_EQ(rows->get_ItemAt(1)->get_ItemAt(2)->get_Type(), kTypeJSON);

  JsonStringMatrix texts = Json("{\"m\": [[[1, \"a\"], {\"o\": 2}, 3]]}").get_Strings_Matrix("m");
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->get_ItemAt(1)->get_Count(), 3u);
  EXPECT_EQ(Utf8(texts->get_ItemAt(1)->get_ItemAt(1)), "[1,\"a\"]");
  EXPECT_EQ(Utf8(texts->get_ItemAt(1)->get_ItemAt(2)), "{\"o\":2}");
  EXPECT_EQ(Utf8(texts->get_ItemAt(1)->get_ItemAt(3)), "3");
}

}  // namespace
}  // namespace json_array_values_test
}  // namespace tqr
