// Every rendering of a cursor whose names and values hold what JSON and XML
// must escape parses back with a real parser, and gives back the names and
// texts it was made from.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "zshared/values/array/value_array.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sql/render/cursor_json.h"
#include "zshared/values/sql/render/cursor_xml.h"
#include "zshared/values/support/fake_cursors.h"

namespace tqr::zsql {
namespace hostile_render_test {
namespace {

using namespace test;

const std::vector<std::u16string>& HostileNames() {
  static const std::vector<std::u16string> names = {
      u"quote\"d", u"<a&b>",  u"\u0001ctl\u001f", u"tab\there", u"line\r\nbreak",     u"back\\slash/",
      u"",         u"'apos'", u"1digit",          u"ns:colon",  u"\u00e9t\u00e9 ]]>", u"nan",
  };
  return names;
}

smart_ptr<I_Value> Real(uint32_t type, double number) {
  smart_ptr<I_Value> value = MakeValue(type, true);
  value->put_Double(number);
  return value;
}

smart_ptr<I_Value> Text(uint32_t type, const char16_t* text) {
  return ValueOf(type, String(text));
}

// Arrays of variants holding arrays, with NaN and hostile strings inside.
smart_ptr<I_Value> NestedArray() {
  MakeValue(kTypeLong);
  smart_ptr<Value_Array_imp> reals(new Value_Array(kTypeDouble, 3));
  reals->put_ValueAt(1, Real(kTypeDouble, NAN));
  reals->put_ValueAt(2, Real(kTypeDouble, INFINITY));
  reals->put_ValueAt(3, Real(kTypeDouble, -2.5));
  smart_ptr<Value_Array_imp> inner(new Value_Array(kTypeVariant, 2));
  inner->put_ValueAt(1, smart_ptr<I_Value>(reals.get()));
  inner->put_ValueAt(2, Text(kTypeString, u"in\"ner<&>\u0002"));
  smart_ptr<Value_Array_imp> outer(new Value_Array(kTypeVariant, 2));
  outer->put_ValueAt(1, smart_ptr<I_Value>(inner.get()));
  outer->put_ValueAt(2, Text(kTypeVarChar, u"]"));
  return smart_ptr<I_Value>(outer.get());
}

smart_ptr<I_Value> VariantOf(smart_ptr<I_Value> content) {
  smart_ptr<I_Value> value = MakeValue(kTypeVariant, true);
  static_cast<I_ValueVariant*>(value->QueryInterface(kIID_I_ValueVariant))->put_VariantValue(content);
  return value;
}

smart_ptr<I_Value> Binary(const std::string& bytes) {
  smart_ptr<I_Value> value = MakeValue(kTypeVarBinary, true);
  static_cast<I_ValueBinary*>(value->QueryInterface(kIID_I_ValueBinary))
      ->put_Data(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  return value;
}

// One row per name: a value of each hostile kind, in the same order.
std::vector<std::vector<smart_ptr<I_Value>>> HostileRows() {
  std::vector<smart_ptr<I_Value>> first = {
      Text(kTypeString, u"say \"hi\" </x> & <y/>"),
      Text(kTypeText, u"\u0001\u0008\u000b\u000c\u001f\u007f"),
      Real(kTypeDouble, NAN),
      Real(kTypeDouble, INFINITY),
      Real(kTypeFloat, -INFINITY),
      NestedArray(),
      VariantOf(Text(kTypeString, u"v\"a<r>")),
      StoredJsonOf(String(u"[1] ] trailing")),
      Binary(std::string("\0<&\"\xff", 5)),
      Text(kTypeVarChar, u"line\r\nbreak\ttab\\"),
      NullOf(kTypeString),
      Text(kTypeString, u"]]>\u00e9"),
  };
  std::vector<smart_ptr<I_Value>> second = {
      Text(kTypeString, u""),
      Text(kTypeDate, u"2020-01-02"),
      Real(kTypeDouble, -0.0),
      Real(kTypeDouble, 1e300),
      Text(kTypeMoney, u"-1.25"),
      VariantOf(NestedArray()),
      VariantOf(Real(kTypeDouble, NAN)),
      Text(kTypeJSON, u"{\"k\": \"<\\u0001>\"}"),
      Binary(""),
      Text(kTypeBoolean, u"true"),
      Text(kTypeLong, u"-7"),
      Text(kTypeString, u"\\\"\\"),
  };
  return {first, second};
}

std::string Utf8Of(const std::u16string& text) {
  return U8(String(text.c_str(), static_cast<int>(text.size())));
}

template <class Cursor>
smart_ptr<Cursor> HostileEngineCursor() {
  std::vector<String> names;
  for (const std::u16string& name : HostileNames())
    names.emplace_back(name.c_str(), static_cast<int>(name.size()));
  smart_ptr<Cursor> cursor(new Cursor(names));
  for (auto& row : HostileRows()) cursor->AddRow(row);
  return cursor;
}

smart_ptr<FakeCursor> HostileNativeCursor() {
  smart_ptr<FakeCursor> cursor(new FakeCursor());
  const std::vector<std::vector<smart_ptr<I_Value>>> rows = HostileRows();
  for (size_t i = 0; i < HostileNames().size(); ++i) {
    const std::u16string& name = HostileNames()[i];
    cursor->AddField(String(name.c_str(), static_cast<int>(name.size())), rows[0][i]->get_Type());
  }
  cursor->AddField(String(u"blob\"<&>"), kTypeBLOB);
  for (const auto& row : rows) {
    std::vector<Cell> cells;
    for (const smart_ptr<I_Value>& value : row) cells.push_back(Cell::Of(value));
    cells.push_back(Cell::Blob(std::string("\0\"<", 3)));
    cursor->AddRow(cells);
  }
  return cursor;
}

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The text parsed whole, or a failed assertion naming it.
Json ParseJson(const String& text) {
  const std::string utf8 = U8(text);
  Json root(cJSON_ParseWithOpts(utf8.c_str(), nullptr, true), &cJSON_Delete);
  EXPECT_TRUE(root) << utf8;
  return root;
}

void ExpectNames(const cJSON* object, const std::vector<std::string>& names) {
  const cJSON* fields = cJSON_GetObjectItemCaseSensitive(object, "fields");
  ASSERT_TRUE(cJSON_IsArray(fields));
  ASSERT_EQ(cJSON_GetArraySize(fields), static_cast<int>(names.size()));
  for (int i = 0; i < cJSON_GetArraySize(fields); ++i) {
    SCOPED_TRACE(names[i]);
    const cJSON* name = cJSON_GetArrayItem(fields, i);
    ASSERT_TRUE(cJSON_IsString(name));
    EXPECT_EQ(std::string(name->valuestring), names[i]);
  }
}

// Strings come back as they were; values JSON has no literal for are null.
// Native cells take their column's type, engine cells their own.
void ExpectRecords(const cJSON* object, size_t columns, bool native) {
  const cJSON* records = cJSON_GetObjectItemCaseSensitive(object, "records");
  ASSERT_TRUE(cJSON_IsArray(records));
  ASSERT_EQ(cJSON_GetArraySize(records), 2);
  const cJSON* first = cJSON_GetArrayItem(records, 0);
  ASSERT_EQ(cJSON_GetArraySize(first), static_cast<int>(columns));
  EXPECT_STREQ(cJSON_GetArrayItem(first, 0)->valuestring, "say \"hi\" </x> & <y/>");
  EXPECT_STREQ(cJSON_GetArrayItem(first, 1)->valuestring, "\x01\x08\x0b\x0c\x1f\x7f");
  for (int nonFinite : {2, 3, 4})
    EXPECT_TRUE(cJSON_IsNull(cJSON_GetArrayItem(first, nonFinite))) << nonFinite;
  const cJSON* nested = cJSON_GetArrayItem(first, 5);
  ASSERT_TRUE(cJSON_IsArray(nested));
  const cJSON* inner = cJSON_GetArrayItem(nested, 0);
  EXPECT_TRUE(cJSON_IsNull(cJSON_GetArrayItem(cJSON_GetArrayItem(inner, 0), 0)));
  EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetArrayItem(cJSON_GetArrayItem(inner, 0), 2)), -2.5);
  EXPECT_STREQ(cJSON_GetArrayItem(inner, 1)->valuestring, "in\"ner<&>\x02");
  EXPECT_STREQ(cJSON_GetArrayItem(first, 6)->valuestring, "v\"a<r>");
  EXPECT_STREQ(cJSON_GetArrayItem(first, 7)->valuestring, "[1] ] trailing");
  EXPECT_STREQ(cJSON_GetArrayItem(first, 9)->valuestring, "line\r\nbreak\ttab\\");
  EXPECT_TRUE(cJSON_IsNull(cJSON_GetArrayItem(first, 10)));
  const cJSON* second = cJSON_GetArrayItem(records, 1);
  EXPECT_STREQ(cJSON_GetArrayItem(second, 0)->valuestring, "");
  EXPECT_TRUE(cJSON_IsNumber(cJSON_GetArrayItem(second, 3)));
  EXPECT_TRUE(cJSON_IsArray(cJSON_GetArrayItem(second, 5)));
  EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(second, 7), "k")->valuestring, "<\x01>");
  if (native) {
    EXPECT_STREQ(cJSON_GetArrayItem(second, 9)->valuestring, "1");  // a Boolean in a VarChar column
  } else {
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetArrayItem(second, 9)));
  }
  EXPECT_STREQ(cJSON_GetArrayItem(second, 11)->valuestring, "\\\"\\");
}

std::vector<std::string> NamesUtf8() {
  std::vector<std::string> names;
  for (const std::u16string& name : HostileNames()) names.push_back(Utf8Of(name));
  return names;
}

TEST(HostileRendering, NativeJSONParsesBack) {
  UseKernelStrings();
  const String text = CursorToJSON(smart_ptr<I_Cursor>(HostileNativeCursor().get()));
  Json root = ParseJson(text);
  ASSERT_TRUE(root);
  std::vector<std::string> names = NamesUtf8();
  names.push_back("blob\"<&>");
  ExpectNames(root.get(), names);
  ExpectRecords(root.get(), names.size(), true);
  const cJSON* row = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(root.get(), "records"), 0);
  EXPECT_STREQ(cJSON_GetArrayItem(row, static_cast<int>(names.size()) - 1)->valuestring, "ACI8");
}

template <class Cursor>
class HostileEngine : public ::testing::Test {};
using EngineCursors = ::testing::Types<FakeSqliteCursor, FakeDuckDBCursor>;
TYPED_TEST_SUITE(HostileEngine, EngineCursors);

TYPED_TEST(HostileEngine, EveryJSONRenderingParsesBack) {
  UseKernelStrings();
  const std::vector<std::string> names = NamesUtf8();
  {
    Json root = ParseJson(CursorToJSON(AsFace(HostileEngineCursor<TypeParam>())));
    ASSERT_TRUE(root);
    ExpectNames(root.get(), names);
    ExpectRecords(root.get(), names.size(), false);
  }
  {
    Json root = ParseJson(CursorStructureToJSON(AsFace(HostileEngineCursor<TypeParam>())));
    ASSERT_TRUE(root);
    ExpectNames(root.get(), names);
  }
  {
    Json root = ParseJson(CursorDataToJSON(AsFace(HostileEngineCursor<TypeParam>())));
    ASSERT_TRUE(root);
    ExpectRecords(root.get(), names.size(), false);
  }
}

// The document parsed, or a failed assertion naming the text.
std::unique_ptr<pugi::xml_document> ParseXml(const String& text) {
  const std::string utf8 = U8(text);
  auto document = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result parsed = document->load_string(utf8.c_str());
  EXPECT_TRUE(parsed) << parsed.description() << " at " << parsed.offset << ":\n" << utf8;
  return document;
}

void ExpectXmlNames(const pugi::xml_node& structure, const std::vector<std::string>& names) {
  std::vector<std::string> read;
  for (const pugi::xml_node& field : structure.children("field"))
    read.push_back(field.attribute("name").value());
  EXPECT_EQ(read, names);
}

void ExpectXmlRows(const pugi::xml_node& data, size_t columns) {
  std::vector<pugi::xml_node> rows;
  for (const pugi::xml_node& row : data.children("ROW")) rows.push_back(row);
  ASSERT_EQ(rows.size(), 2u);
  std::vector<std::string> cells;
  for (const pugi::xml_node& cell : rows[0].children()) cells.push_back(cell.text().get());
  ASSERT_EQ(cells.size(), columns);
  EXPECT_EQ(cells[0], "\"say \"hi\" </x> & <y/>\"");
  EXPECT_EQ(cells[1], "\"\x01\x08\x0b\x0c\x1f\x7f\"");
  EXPECT_EQ(cells[9], "\"line\r\nbreak\ttab\\\"");
  EXPECT_EQ(cells[10], "NULL");
  EXPECT_EQ(cells[11], "\"]]>\xc3\xa9\"");
}

TYPED_TEST(HostileEngine, EveryXMLRenderingParsesBack) {
  UseKernelStrings();
  const std::string root = std::is_same_v<TypeParam, FakeSqliteCursor> ? "SqliteCursor" : "DuckDBCursor";
  const std::vector<std::string> names = NamesUtf8();
  {
    auto document = ParseXml(CursorToXML(AsFace(HostileEngineCursor<TypeParam>())));
    const pugi::xml_node top = document->child(root.c_str());
    ExpectXmlNames(top.child("structure"), names);
    ExpectXmlRows(top.child("data"), names.size());
  }
  {
    auto document = ParseXml(CursorStructureToXML(AsFace(HostileEngineCursor<TypeParam>())));
    ExpectXmlNames(document->child(root.c_str()).child("Structure"), names);
  }
  {
    auto document = ParseXml(CursorDataToXML(AsFace(HostileEngineCursor<TypeParam>())));
    ExpectXmlRows(document->child(root.c_str()).child("data"), names.size());
  }
}

}  // namespace
}  // namespace hostile_render_test
}  // namespace tqr::zsql
