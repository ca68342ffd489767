#include "zshared/values/sql/render/cursor_xml.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sql/render/xml_forms.h"
#include "zshared/values/support/fake_cursors.h"

namespace tqr::zsql {
namespace cursor_xml_test {
namespace {

using namespace test;

template <class Cursor>
smart_ptr<Cursor> EngineCursor(std::vector<const char16_t*> names,
                               std::vector<std::vector<smart_ptr<I_Value>>> rows) {
  std::vector<String> columns;
  for (const char16_t* name : names) columns.emplace_back(name);
  smart_ptr<Cursor> cursor(new Cursor(columns));
  for (auto& row : rows) cursor->AddRow(row);
  return cursor;
}

template <class Cursor>
std::string Root() {
  return std::is_same_v<Cursor, FakeSqliteCursor> ? "SqliteCursor" : "DuckDBCursor";
}

template <class Cursor>
class EngineXML : public ::testing::Test {};
using EngineCursors = ::testing::Types<FakeSqliteCursor, FakeDuckDBCursor>;
TYPED_TEST_SUITE(EngineXML, EngineCursors);

TYPED_TEST(EngineXML, EmptyCursorsKeepTheEmptyLineOfEachPart) {
  const std::string root = Root<TypeParam>();
  for (smart_ptr<TypeParam> cursor : {smart_ptr<TypeParam>(), EngineCursor<TypeParam>({}, {{}})}) {
    EXPECT_EQ(U8(CursorToXML(AsFace(cursor))),
              "<" + root + ">\r\n\t<structure>\r\n\r\n\t</structure>\r\n\t<data>\r\n\r\n\t</data>\r\n</" +
                  root + ">\r\n");
    EXPECT_EQ(U8(CursorStructureToXML(AsFace(cursor))),
              "<" + root + ">\r\n\t<Structure>\r\n\r\n\t</Structure>\r\n</" + root + ">\r\n");
    EXPECT_EQ(U8(CursorDataToXML(AsFace(cursor))),
              "<" + root + ">\r\n\t<data>\r\n\r\n\t</data>\r\n</" + root + ">\r\n");
  }
}

TYPED_TEST(EngineXML, RowsHoldOneElementPerColumnAndConsumeTheRecords) {
  const std::string root = Root<TypeParam>();
  auto rows = [] {
    return std::vector<std::vector<smart_ptr<I_Value>>>{
        {ValueOf(kTypeLong, String(u"1")), NullOf(kTypeString)},
        {ValueOf(kTypeLong, String(u"2")), ValueOf(kTypeString, String(u"y"))}};
  };
  auto cursor = EngineCursor<TypeParam>({u"n", u"s"}, rows());
  const std::string structure = "\t\t<field name=\"n\"/>\r\n\t\t<field name=\"s\"/>\r\n\r\n";
  const std::string data =
      "\t\t<ROW>\r\n\t\t\t<n>\"1\"</n>\r\n\t\t\t<s>NULL</s>\r\n\t\t</ROW>\r\n"
      "\t\t<ROW>\r\n\t\t\t<n>\"2\"</n>\r\n\t\t\t<s>\"y\"</s>\r\n\t\t</ROW>\r\n\r\n";
  EXPECT_EQ(U8(CursorToXML(AsFace(cursor))), "<" + root + ">\r\n\t<structure>\r\n" + structure +
                                                 "\t</structure>\r\n\t<data>\r\n" + data + "\t</data>\r\n</" +
                                                 root + ">\r\n");
  EXPECT_EQ(U8(CursorDataToXML(AsFace(cursor))),
            "<" + root + ">\r\n\t<data>\r\n\r\n\t</data>\r\n</" + root + ">\r\n");

  auto other = EngineCursor<TypeParam>({u"n", u"s"}, rows());
  EXPECT_EQ(U8(CursorStructureToXML(AsFace(other))),
            "<" + root + ">\r\n\t<Structure>\r\n" + structure + "\t</Structure>\r\n</" + root + ">\r\n");
  EXPECT_EQ(U8(CursorDataToXML(AsFace(other))),
            "<" + root + ">\r\n\t<data>\r\n" + data + "\t</data>\r\n</" + root + ">\r\n");
}

TYPED_TEST(EngineXML, BinariesAreHexDumpsBetweenQuotes) {
  smart_ptr<I_Value> bytes = MakeValue(kTypeVarBinary, true);
  const uint8_t data[17] = {0x00, 0x3C, 0xFF, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  static_cast<I_ValueBinary*>(bytes->QueryInterface(kIID_I_ValueBinary))->put_Data(data, sizeof data);
  auto cursor = EngineCursor<TypeParam>({u"b"}, {{bytes}});
  const std::string text = U8(CursorDataToXML(AsFace(cursor)));
  EXPECT_NE(text.find("<b>\"" + U8(DataToHexString(data, sizeof data, false, 0)) + "\"</b>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("00 3C FF"), std::string::npos) << text;
}

// A real's text form keeps six decimals; the rendering keeps the number.
TYPED_TEST(EngineXML, RealsAreTheShortestTextThatReadsBackTheSame) {
  auto real = [](uint32_t type, double number) {
    smart_ptr<I_Value> value = MakeValue(type, true);
    value->put_Double(number);
    return value;
  };
  auto cursor = EngineCursor<TypeParam>({u"d", u"f"}, {{real(kTypeDouble, 1e-10), real(kTypeFloat, 0.1)},
                                                       {real(kTypeDouble, 1e300), real(kTypeFloat, 1.5)}});
  const std::string text = U8(CursorDataToXML(AsFace(cursor)));
  EXPECT_NE(text.find("<d>\"1e-10\"</d>\r\n\t\t\t<f>\"0.1\"</f>"), std::string::npos) << text;
  EXPECT_NE(text.find("<d>\"1e+300\"</d>\r\n\t\t\t<f>\"1.5\"</f>"), std::string::npos) << text;
}

TEST(XmlElementName, NamesThatCannotStandAreSpelledByCodePoint) {
  UseKernelStrings();
  struct Row {
    const char16_t* name;
    const char* element;
  };
  const std::vector<Row> rows = {
      {u"plain_Name-2.x", "plain_Name-2.x"},
      {u"", "_"},
      {u"1st", "_x0031_st"},
      {u"a b", "a_x0020_b"},
      {u"a<b>&\"c\"", "a_x003C_b_x003E__x0026__x0022_c_x0022_"},
      {u"ns:local", "ns_x003A_local"},
      {u"-x", "_x002D_x"},
      {u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {u"a\U000F0000", "a_x0F0000_"},
      {u"a\xD800z", "a_xD800_z"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.element);
    String out;
    AppendXmlElementName(String(row.name), out);
    EXPECT_EQ(U8(out), row.element);
  }
}

}  // namespace
}  // namespace cursor_xml_test
}  // namespace tqr::zsql
