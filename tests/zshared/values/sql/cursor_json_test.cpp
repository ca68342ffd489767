#include "zshared/values/sql/render/cursor_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zshared/foundation/encoding/base64.h"
#include "zshared/values/array/value_array.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sql/render/json_forms.h"
#include "zshared/values/support/fake_cursors.h"

namespace tqr::zsql {
namespace cursor_json_test {
namespace {

using namespace test;

smart_ptr<I_Value> Number(uint32_t type, double number) {
  smart_ptr<I_Value> value = MakeValue(type, true);
  value->put_Double(number);
  return value;
}

smart_ptr<I_Value> Bytes(const std::string& bytes) {
  smart_ptr<I_Value> value = MakeValue(kTypeVarBinary, true);
  auto* binary = static_cast<I_ValueBinary*>(value->QueryInterface(kIID_I_ValueBinary));
  binary->put_Data(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  return value;
}

smart_ptr<I_Value> VariantOf(smart_ptr<I_Value> content) {
  smart_ptr<I_Value> value = MakeValue(kTypeVariant, true);
  static_cast<I_ValueVariant*>(value->QueryInterface(kIID_I_ValueVariant))->put_VariantValue(content);
  return value;
}

smart_ptr<I_Value> LongArray(std::vector<int32_t> items) {
  MakeValue(kTypeLong);
  smart_ptr<Value_Array_imp> array(new Value_Array(kTypeLong, static_cast<uint32_t>(items.size())));
  for (uint32_t i = 0; i < items.size(); ++i)
    array->put_ValueAt(i + 1, ValueOf(kTypeLong, String().setInt(items[i])));
  return smart_ptr<I_Value>(array.get());
}

template <class Cursor>
smart_ptr<Cursor> EngineCursor(std::vector<const char16_t*> names,
                               std::vector<std::vector<smart_ptr<I_Value>>> rows) {
  std::vector<String> columns;
  for (const char16_t* name : names) columns.emplace_back(name);
  smart_ptr<Cursor> cursor(new Cursor(columns));
  for (auto& row : rows) cursor->AddRow(row);
  return cursor;
}

TEST(CursorToJSON, NativeCursorKeepsItsOpeningTabLine) {
  EXPECT_EQ(U8(CursorToJSON(smart_ptr<I_Cursor>())), "{}");

  smart_ptr<FakeCursor> empty(new FakeCursor());
  EXPECT_EQ(U8(CursorToJSON(smart_ptr<I_Cursor>(empty.get()))), "{\r\n\t\r\n}");

  smart_ptr<FakeCursor> cursor(new FakeCursor());
  cursor->AddField(String(u"id"), kTypeLong);
  cursor->AddField(String(u"name"), kTypeString);
  EXPECT_EQ(U8(CursorToJSON(smart_ptr<I_Cursor>(cursor.get()))),
            "{\r\n\t\r\n\t\"fields\": [\"id\",\"name\"]\r\n}");

  cursor->AddRow({Cell::Of(ValueOf(kTypeLong, String(u"1"))), Cell::Of(ValueOf(kTypeString, String(u"x")))});
  cursor->AddRow({Cell::Of(ValueOf(kTypeLong, String(u"2"))), Cell::Of(NullOf(kTypeString))});
  EXPECT_EQ(U8(CursorToJSON(smart_ptr<I_Cursor>(cursor.get()))),
            "{\r\n\t\r\n\t\"fields\": [\"id\",\"name\"],\r\n\t\"records\": "
            "[\r\n\t\t[1,\"x\"],\r\n\t\t[2,null]\r\n\t]\r\n}");
  // A native cursor starts from its first record every time.
  EXPECT_NE(U8(CursorToJSON(smart_ptr<I_Cursor>(cursor.get()))).find("[2,null]"), std::string::npos);
}

TEST(CursorToJSON, NativeCursorWithRecordsButNoFieldsShowsNoRecords) {
  smart_ptr<FakeCursor> cursor(new FakeCursor());
  cursor->AddRow({});
  EXPECT_EQ(U8(CursorToJSON(smart_ptr<I_Cursor>(cursor.get()))), "{\r\n\t\r\n}");
}

TEST(CursorToJSON, NativeBlobFieldsGiveTheBase64OfTheirWholeData) {
  const std::string large(1000, '\xAB');  // beyond the stack buffer
  struct Row {
    const char* name;
    uint32_t type;
    std::optional<std::string> data;
    std::string json;
  };
  const std::vector<Row> rows = {
      {"blob", kTypeBLOB, std::string("ab\0c", 4), "\"YWIAYw==\""},
      {"picture", kTypePicture, std::string(), "\"\""},
      {"sound", kTypeSound, std::nullopt, "null"},
      {"movie", kTypeMovie, large,
       "\"" + std::string(DataToBase64AsStdString(large.data(), 1000, false)) + "\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    smart_ptr<FakeCursor> cursor(new FakeCursor());
    cursor->AddField(String(row.name), row.type);
    cursor->AddRow({Cell::Blob(row.data)});
    const std::string text = U8(CursorToJSON(smart_ptr<I_Cursor>(cursor.get())));
    EXPECT_NE(text.find("\t\t[" + row.json + "]\r\n"), std::string::npos) << text;
  }
}

template <class Cursor>
class EngineJSON : public ::testing::Test {};
using EngineCursors = ::testing::Types<FakeSqliteCursor, FakeDuckDBCursor>;
TYPED_TEST_SUITE(EngineJSON, EngineCursors);

TYPED_TEST(EngineJSON, NoCursorOrNoColumnsIsAnEmptyObject) {
  for (smart_ptr<TypeParam> cursor : {smart_ptr<TypeParam>(), EngineCursor<TypeParam>({}, {{}})}) {
    EXPECT_EQ(U8(CursorToJSON(AsFace(cursor))), "{}");
    EXPECT_EQ(U8(CursorStructureToJSON(AsFace(cursor))), "{}");
    EXPECT_EQ(U8(CursorDataToJSON(AsFace(cursor))), "{}");
  }
}

TYPED_TEST(EngineJSON, ColumnsWithoutRecordsListOnlyTheNames) {
  auto cursor = EngineCursor<TypeParam>({u"a", u"b"}, {});
  EXPECT_EQ(U8(CursorToJSON(AsFace(cursor))), "{\r\n\t\"fields\": [\"a\",\"b\"]\r\n}");
  EXPECT_EQ(U8(CursorStructureToJSON(AsFace(cursor))), "{\r\n\t\"fields\": [\"a\",\"b\"]\r\n}");
  EXPECT_EQ(U8(CursorDataToJSON(AsFace(cursor))), "{\r\n\t\r\n}");
}

TYPED_TEST(EngineJSON, RenderingConsumesTheRecords) {
  auto rows = [] {
    return std::vector<std::vector<smart_ptr<I_Value>>>{
        {ValueOf(kTypeLong, String(u"1")), NullOf(kTypeString)},
        {ValueOf(kTypeLong, String(u"2")), ValueOf(kTypeString, String(u"y"))}};
  };
  auto cursor = EngineCursor<TypeParam>({u"n", u"s"}, rows());
  EXPECT_EQ(
      U8(CursorToJSON(AsFace(cursor))),
      "{\r\n\t\"fields\": [\"n\",\"s\"],\r\n\t\"records\": [\r\n\t\t[1,null],\r\n\t\t[2,\"y\"]\r\n\t]\r\n}");
  EXPECT_EQ(U8(CursorToJSON(AsFace(cursor))), "{\r\n\t\"fields\": [\"n\",\"s\"]\r\n}");

  auto data = EngineCursor<TypeParam>({u"n", u"s"}, rows());
  EXPECT_EQ(U8(CursorDataToJSON(AsFace(data))),
            "{\r\n\t\r\n\t\"records\": [\r\n\t\t[1,null],\r\n\t\t[2,\"y\"]\r\n\t]\r\n}");
  EXPECT_EQ(U8(CursorDataToJSON(AsFace(data))), "{\r\n\t\r\n}");

  auto structure = EngineCursor<TypeParam>({u"n", u"s"}, rows());
  CursorStructureToJSON(AsFace(structure));
  EXPECT_EQ(U8(CursorDataToJSON(AsFace(structure))).find("[1,null]") != std::string::npos,
            true);  // names read no record
}

TYPED_TEST(EngineJSON, AnErrorOfAValueReachesTheCaller) {
  auto cursor = EngineCursor<TypeParam>(
      {u"n"}, {{ValueOf(kTypeLong, String(u"1"))}, {ValueOf(kTypeLong, String(u"2"))}});
  cursor->failOnRow = 1;
  EXPECT_THROW(CursorToJSON(AsFace(cursor)), xValueError);
}

// The cell forms, the same for every engine unless the row says which.
TEST(JsonCell, FormsByType) {
  struct Row {
    const char* what;
    smart_ptr<I_Value> value;
    std::string engine;
    std::string native;
  };
  const std::vector<Row> rows = {
      {"null value", NullOf(kTypeLong), "null", "null"},
      {"no value", nullptr, "null", "null"},
      {"boolean", ValueOf(kTypeBoolean, String(u"true")), "true", "true"},
      {"long", ValueOf(kTypeLong, String(u"-12")), "-12", "-12"},
      // The shortest text that reads back as the same number, not the
      // value's text form of six decimals.
      {"double", Number(kTypeDouble, 1.5), "1.5", "1.5"},
      {"tiny double", Number(kTypeDouble, 1e-10), "1e-10", "1e-10"},
      {"huge double", Number(kTypeDouble, 1e300), "1e+300", "1e+300"},
      {"float", Number(kTypeFloat, 0.1), "0.1", "0.1"},
      {"not a number", Number(kTypeDouble, NAN), "null", "null"},
      {"infinity", Number(kTypeFloat, -INFINITY), "null", "null"},
      {"money", ValueOf(kTypeMoney, String(u"12.5")), "12.5000", "12.5000"},
      {"string", ValueOf(kTypeString, String(u"a\"b\\c/d")), "\"a\\\"b\\\\c\\/d\"", "\"a\\\"b\\\\c\\/d\""},
      {"text", ValueOf(kTypeText, String(u"line\r\nnext\t")), "\"line\\u000d\\u000anext\\u0009\"",
       "\"line\\u000d\\u000anext\\u0009\""},
      {"date", ValueOf(kTypeDate, String(u"2020-01-02")), "\"01\\/02\\/2020\"", "\"01\\/02\\/2020\""},
      {"binary", Bytes(std::string("a\0<", 3)), "\"YQA8\"", "\"YQA8\""},
      {"json", ValueOf(kTypeJSON, String(u"{\"a\": [1, 2]}")), "{\"a\": [1, 2]}", "{\"a\": [1, 2]}"},
      {"json with a tail", StoredJsonOf(String(u"[1] tail")), "\"[1] tail\"", "\"[1] tail\""},
      {"array", LongArray({1, -3}), "[1,-3]", "[1,-3]"},
      {"variant of a string", VariantOf(ValueOf(kTypeString, String(u"he\"y"))), "\"he\\\"y\"",
       "\"he\\\"y\""},
      {"variant of a number", VariantOf(ValueOf(kTypeLong, String(u"7"))), "7", "7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const uint32_t type = row.value ? row.value->get_Type() : 0;
    String engine, native;
    AppendJsonCell(type, row.value.get(), EJsonForms::kEngine, engine);
    AppendJsonCell(type, row.value.get(), EJsonForms::kNative, native);
    EXPECT_EQ(U8(engine), row.engine);
    EXPECT_EQ(U8(native), row.native);
  }
}

TEST(JsonCell, EnumerationsAndUserTypesAreStringsOnlyInNativeForms) {
  UseKernelStrings();
  for (uint32_t type : {1u, 33u, 34u, 100u}) {
    SCOPED_TRACE(type);
    smart_ptr<I_Value> text = ValueOf(kTypeString, String(u"red"));
    String engine, native;
    AppendJsonCell(type, text.get(), EJsonForms::kEngine, engine);
    AppendJsonCell(type, text.get(), EJsonForms::kNative, native);
    EXPECT_EQ(U8(native), "\"red\"");
    EXPECT_EQ(U8(engine), "\"red\"");  // not a number, so a string all the same
    smart_ptr<I_Value> number = ValueOf(kTypeLong, String(u"2"));
    String bare;
    AppendJsonCell(type, number.get(), EJsonForms::kEngine, bare);
    EXPECT_EQ(U8(bare), "2");
  }
}

TEST(JsonCell, NumberGrammar) {
  UseKernelStrings();
  struct Row {
    const char16_t* text;
    bool number;
  };
  const std::vector<Row> rows = {
      {u"0", true},       {u"-0", true},   {u"12", true},    {u"1.5", true},  {u"1e5", true},
      {u"-1.5E-3", true}, {u" 7 ", true},  {u"", false},     {u"-", false},   {u"01", false},
      {u"1.", false},     {u".5", false},  {u"+1", false},   {u"1e", false},  {u"1e+", false},
      {u"nan", false},    {u"inf", false}, {u"0x10", false}, {u"1 2", false}, {u"1,5", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(U8(String(row.text)));
    EXPECT_EQ(IsJsonNumber(String(row.text)), row.number);
  }
}

}  // namespace
}  // namespace cursor_json_test
}  // namespace tqr::zsql
