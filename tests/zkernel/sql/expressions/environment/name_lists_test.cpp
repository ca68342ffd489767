#include "zkernel/sql/expressions/environment/name_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace name_lists_test {
namespace {

std::string Printed(I_Node& node) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  node.Print(*stream);
  return text.getBufferUtf8();
}

struct ListCase {
  char const* label;
  std::function<smart_ptr<Name_List>()> make;
};

TEST(NameLists, EachKindPrintsItsLabelAndItsNonEmptyNames) {
  ListCase const cases[] = {
      {"FieldName_List", [] { return smart_ptr<Name_List>(new ColumnName_List()); }},
      {"TableName_List", [] { return smart_ptr<Name_List>(new TableName_List()); }},
      {"LinkName_List", [] { return smart_ptr<Name_List>(new LinkName_List()); }},
      {"VariableName_List", [] { return smart_ptr<Name_List>(new VariableName_List()); }},
      {"ViewName_List", [] { return smart_ptr<Name_List>(new ViewName_List()); }},
      {"Property_List", [] { return smart_ptr<Name_List>(new PropertyName_List()); }},
      {"ErrorCode_List", [] { return smart_ptr<Name_List>(new ErrorCodeName_List()); }},
  };
  for (ListCase const& c : cases) {
    SCOPED_TRACE(c.label);
    smart_ptr<Name_List> list = c.make();
    EXPECT_EQ(Printed(*list), std::string(c.label) + "\n");
    list->AddName(String(u"first"));
    list->AddName(String());
    list->AddName(String(u"third"));
    EXPECT_EQ(Printed(*list), std::string(c.label) + "\n\tfirst\n\tthird\n");
    EXPECT_EQ(list->get_Names().size(), 3u) << "the empty name keeps its position";

    smart_ptr<I_Node> clone = list->Clone();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.get(), static_cast<I_Node*>(list.get()));
    EXPECT_EQ(Printed(*clone), Printed(*list));
    // The clone's names are its own.
    list->AddName(String(u"fourth"));
    EXPECT_EQ(static_cast<Name_List&>(*clone).get_Names().size(), 3u);
  }
}

TEST(NameLists, AnErrorCodeListClonesBothItsListsAndPrintsOnlyTheNames) {
  smart_ptr<ErrorCodeName_List> list(new ErrorCodeName_List());
  list->AddName(String(u"NO_DATA"));
  list->get_Codes() = {7, 0x51503};
  EXPECT_EQ(Printed(*list), "ErrorCode_List\n\tNO_DATA\n");
  smart_ptr<I_Node> clone = list->Clone();
  auto& copy = static_cast<ErrorCodeName_List&>(*clone);
  EXPECT_EQ(copy.get_Names().size(), 1u);
  EXPECT_EQ(copy.get_Codes(), (std::vector<uint32_t>{7, 0x51503}));
}

TEST(NameLists, AnIndexColumnListPrintsNamesThenLengths) {
  smart_ptr<IndexColumn_List> list(new IndexColumn_List());
  list->AddColumn(String(u"name"), 10);
  list->AddColumn(String(u"city"), 0);
  EXPECT_EQ(Printed(*list), "IndexColumn_List and LengthList\n\tname\n\tcity\n\t10\n\t0\n");
  smart_ptr<I_Node> clone = list->Clone();
  list->get_Lengths()[0] = 99;
  EXPECT_EQ(Printed(*clone), "IndexColumn_List and LengthList\n\tname\n\tcity\n\t10\n\t0\n");
}

TEST(NameLists, PrintingKeepsTheStreamsIndentation) {
  ColumnName_List list;
  list.AddName(String(u"a"));
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  stream->IndentRight();
  list.Print(*stream);
  stream->WriteIndent();
  stream->put("end");
  EXPECT_EQ(std::string(text.getBufferUtf8()), "\tFieldName_List\n\t\ta\n\tend");
}

}  // namespace
}  // namespace name_lists_test
}  // namespace tqr
