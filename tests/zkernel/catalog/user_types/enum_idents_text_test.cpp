// The stored text of an enumeration's lists: written in the one layout and
// read back piece by piece, whatever follows the last comma of a list.
#include "zkernel/catalog/user_types/enum_idents_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"

namespace tqr {
namespace {

std::vector<std::string> Texts(std::vector<String> const& list) {
  std::vector<std::string> texts;
  for (String const& item : list) texts.emplace_back(item.getBufferUtf8());
  return texts;
}

// Each list as "locale=a|b|".
std::vector<std::string> Shapes(std::vector<EnumLocaleList> const& lists) {
  std::vector<std::string> shapes;
  for (EnumLocaleList const& list : lists) {
    std::string shape = std::string(list.mLocale.getBufferUtf8()) + "=";
    for (std::string const& item : Texts(list.mIdents)) shape += item + "|";
    shapes.push_back(shape);
  }
  return shapes;
}

TEST(EnumIdentsText, TheBaseListUnderEnThenEveryLocaleEachIdentifierFollowedByAComma) {
  String const text = WriteEnumIdentsText({String(u"red"), String(u"green")},
                                          {{String(u"de"), {String(u"rot"), String(u"grün")}},
                                           {String(u"fr"), {String(u"rouge"), String(u"vert")}}});
  EXPECT_EQ(text, String(u":en:red,green,:de:rot,grün,:fr:rouge,vert,"));
  EXPECT_EQ(Shapes(ReadEnumIdentsText(text)),
            (std::vector<std::string>{"en=red|green|", "de=rot|grün|", "fr=rouge|vert|"}));
  EXPECT_EQ(WriteEnumIdentsText({}, {}), String(u":en:"));
  EXPECT_EQ(Shapes(ReadEnumIdentsText(String(u":en:"))), (std::vector<std::string>{"en="}));
}

TEST(EnumIdentsText, ReadingKeepsOnlyPiecesEndedByACommaAndStopsWithoutAColon) {
  struct Case {
    char16_t const* text;
    std::vector<std::string> lists;
  } const cases[] = {
      {u"", {}},
      {u":", {}},
      {u":en", {}},
      {u":en:a,b", {"en=a|"}},
      {u":en:a,,b,", {"en=a||b|"}},
      {u":en:a,:de:", {"en=a|", "de="}},
      {u"xen:a,", {"en=a|"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(Shapes(ReadEnumIdentsText(String(c.text))), c.lists);
  }
}

}  // namespace
}  // namespace tqr
