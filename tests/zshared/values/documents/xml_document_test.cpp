#include "zshared/values/documents/xml_document.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "support/kernel_strings.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace xml_document_test {
namespace {

std::string Utf8(String const& s) {
  char const* text = s.getBufferUtf8();
  return text != nullptr ? std::string(text) : std::string();
}

TEST(XmlDocument, ValuesAtXPaths) {
  XML xml(String("<doc><query id=\"7\">select 1</query><empty/></doc>"));
  ASSERT_TRUE(xml.isValid());
  EXPECT_TRUE(xml.get_ErrorStr().isEmpty());
  EXPECT_EQ(Utf8(xml.get_Value("/doc/query")), "select 1");
  EXPECT_TRUE(xml.get_Value("/doc/missing").isEmpty());
  EXPECT_TRUE(xml.get_Value("/doc/empty").isEmpty());
  EXPECT_TRUE(xml.get_Value("/doc/query/@id").isEmpty());  // attributes give nothing
  EXPECT_THROW(xml.get_Value("/doc/["), pugi::xpath_exception);

  XML copy(xml);  // copies share the document
  EXPECT_EQ(Utf8(copy.get_Value("//query")), "select 1");
}

TEST(XmlDocument, MalformedTextRecordsTheReason) {
  struct Case {
    char const* text;
    char const* reason;
  } const cases[] = {
      {"<root><a>x</root>", "Start-end tags mismatch"},
      {"", "No document element found"},
      {"<root", "Error parsing start element tag"},
  };
  for (Case const& c : cases) {
    XML xml{String(c.text)};
    EXPECT_FALSE(xml.isValid()) << c.text;
    EXPECT_EQ(Utf8(xml.get_ErrorStr()), c.reason) << c.text;
  }
}

TEST(XmlDocument, MatrixCellsAreTypedByTheirTypeAttribute) {
  XML xml(
      String("<Root><params a=\"1\">"
             "<row><c Type=\"integer\">-0x10</c><c Type=\"float\">2.5</c><c Type=\"bool\">yes</c>"
             "<c Type=\"null\">x</c><c>text</c></row>"
             "<row><c Type=\"INTEGER\">99999999999999999999</c><c Type=\"Float\"/><c Type=\"bool\">no</c>"
             "<c Type=\"NULL\"/><c type=\"integer\">5</c></row>"
             "<row/>"
             "</params></Root>"));
  ASSERT_TRUE(xml.isValid());
  XmlValueMatrix rows = xml.get_Matrix("//Root/params");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->get_Count(), 3u);
  uint32_t const types[] = {kTypeLLong, kTypeDouble, kTypeBoolean, kTypeBoolean, kTypeString};
  for (uint32_t r = 1; r <= 2; ++r) {
    XmlValueRow const& row = rows->get_ItemAt(r);
    ASSERT_EQ(row->get_Count(), 5u);
    for (uint32_t i = 1; i <= 5; ++i)
      EXPECT_EQ(row->get_ItemAt(i)->get_Type(), types[i - 1]) << r << "," << i;
    EXPECT_TRUE(row->get_ItemAt(4)->get_IsNull());
  }
  XmlValueRow const& first = rows->get_ItemAt(1);
  EXPECT_EQ(first->get_ItemAt(1)->get_LLong(), -16);
  EXPECT_DOUBLE_EQ(first->get_ItemAt(2)->get_Double(), 2.5);
  EXPECT_TRUE(first->get_ItemAt(3)->get_Boolean());
  EXPECT_EQ(Utf8(first->get_ItemAt(5)->get_String()), "text");
  XmlValueRow const& second = rows->get_ItemAt(2);
  EXPECT_EQ(second->get_ItemAt(1)->get_LLong(), INT64_MAX);  // clamped
  EXPECT_DOUBLE_EQ(second->get_ItemAt(2)->get_Double(), 0.0);
  EXPECT_FALSE(second->get_ItemAt(3)->get_Boolean());
  EXPECT_EQ(Utf8(second->get_ItemAt(5)->get_String()), "5");  // the attribute name is exact
  EXPECT_EQ(rows->get_ItemAt(3)->get_Count(), 0u);

  EXPECT_FALSE(xml.get_Matrix("//Root/params/row[3]"));  // no children, no rows
  EXPECT_FALSE(xml.get_Matrix("//Root/params/@a"));      // attributes make no rows
  EXPECT_FALSE(xml.get_Matrix("//nothing"));
}

}  // namespace
}  // namespace xml_document_test
}  // namespace tqr
