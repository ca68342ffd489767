// The stored text of an index's field list and its reader.
#include "zkernel/catalog/tables/index_field_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/real_table.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

class IndexFieldList : public ::testing::Test {
 protected:
  IndexFieldList() : a(mTable.Add(u"a")), b(mTable.Add(u"b")), c(mTable.Add(u"cc")) {}

  std::vector<std::string> Names(char16_t const* text) {
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = ParseIndexFieldList(mTable.table(), String(text));
    std::vector<std::string> names;
    for (uint32_t i = 1; i <= fields->get_Count(); ++i)
      names.emplace_back(fields->get_ItemAt(i)->get_Name().getBufferUtf8());
    return names;
  }

  test::RealTable mTable;
  smart_ptr<Field_Imp> a;
  smart_ptr<Field_Imp> b;
  smart_ptr<Field_Imp> c;
};

TEST_F(IndexFieldList, UnquotedEndsEveryNameWithACommaQuotedSeparatesThem) {
  std::vector<I_Field*> const fields{a.get(), b.get()};
  String unquoted(u"x:");
  IndexFieldListText(fields, false, unquoted);
  EXPECT_STREQ(unquoted.getBufferUtf8(), "x:a,b,");
  String quoted;
  IndexFieldListText(fields, true, quoted);
  EXPECT_STREQ(quoted.getBufferUtf8(), "\"a\",\"b\"");
  String one;
  IndexFieldListText(std::vector<I_Field*>{c.get()}, true, one);
  EXPECT_STREQ(one.getBufferUtf8(), "\"cc\"");
}

TEST_F(IndexFieldList, ReaderTakesThePiecesThatEndAtACommaOnly) {
  struct Case {
    char16_t const* text;
    std::vector<std::string> names;
  } const cases[] = {
      {u"a,b,", {"a", "b"}}, {u"a,b", {"a"}}, {u"", {}}, {u"b", {}}, {u"cc,a,cc,", {"cc", "a", "cc"}},
      {u"B,", {"b"}},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(String(k.text).getBufferUtf8());
    EXPECT_EQ(Names(k.text), k.names);
  }
}

TEST_F(IndexFieldList, WrittenListReadsBackAsTheSameFields) {
  std::vector<I_Field*> fields;
  for (int i = 0; i < 25; ++i) fields.push_back(i % 3 == 0 ? a.get() : i % 3 == 1 ? b.get() : c.get());
  String text;
  IndexFieldListText(fields, false, text);
  smart_ptr<ArrayOfPtrs<I_FieldEx*>> read = ParseIndexFieldList(mTable.table(), text);
  ASSERT_EQ(read->get_Count(), fields.size());
  for (uint32_t i = 1; i <= read->get_Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<I_Field*>(read->get_ItemAt(i)), fields[i - 1]);
  }
}

TEST_F(IndexFieldList, UnknownOrEmptyNameIsAnInternalError) {
  for (char16_t const* text : {u"a,zz,", u",", u"a,,b,"}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    try {
      ParseIndexFieldList(mTable.table(), String(text));
      ADD_FAILURE() << "no error";
    } catch (xInternalError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_INTERNAL_ERROR);
    }
  }
}

}  // namespace
}  // namespace tqr
