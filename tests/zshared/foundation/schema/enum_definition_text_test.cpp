// Enumeration definition texts: locales, items per locale, and syntax errors
// with the offset at which the scan stopped.
#include "zshared/foundation/schema/enum_definition_text.h"

#include <gtest/gtest.h>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

std::vector<std::string> Texts(const smart_ptr<ArrayOfClasses<String>>& list) {
  std::vector<std::string> out;
  for (uint32_t i = 1; i <= list->get_Count(); ++i) out.push_back(list->get_ItemAt(i).getBufferUtf8());
  return out;
}

using Strings = std::vector<std::string>;

TEST(EnumDefinitionText, LocalesAndItems) {
  const String def("('a', 'b'), 'de' : ('x', 'y')");
  EXPECT_EQ(Texts(EnumType_GetLocales(def)), (Strings{"en", "de"}));
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("en"))), (Strings{"a", "b"}));
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("de"))), (Strings{"x", "y"}));
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("fr"))), Strings{});
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("DE"))), Strings{});  // letter case counts
}

TEST(EnumDefinitionText, SingleGroupAndLayout) {
  const String def("(\n  'red',\n  'green' )");
  EXPECT_EQ(Texts(EnumType_GetLocales(def)), (Strings{"en"}));
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("en"))), (Strings{"red", "green"}));
}

TEST(EnumDefinitionText, OnlyTheFirstGroupOfALocaleCounts) {
  const String def("('a'), 'de' : ('x'), 'de' : ('z')");
  EXPECT_EQ(Texts(EnumType_GetLocales(def)), (Strings{"en", "de", "de"}));
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("de"))), (Strings{"x"}));
}

TEST(EnumDefinitionText, LocaleNameIsNeverAnItem) {
  // An empty default group must not pick up the next locale's name.
  const String def("(), 'de' : ('x')");
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("en"))), Strings{});
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("de"))), (Strings{"x"}));
}

TEST(EnumDefinitionText, ItemsAreUtf8) {
  const String def(u"('caf\u00E9'), 'ru' : ('\u043A\u043E\u0444\u0435')");
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("ru"))), (Strings{"\u043A\u043E\u0444\u0435"}));
  EXPECT_EQ(Texts(EnumType_GetLocaleItems(def, String("en"))), (Strings{"caf\u00E9"}));
}

TEST(EnumDefinitionText, SyntaxErrorsCarryTheOffset) {
  struct Case {
    const char* text;
    const char* offset;
  };
  const std::vector<Case> cases = {
      {"('a' : 'b')", "6"},
      {"", "0"},
      {"('a', 'b", "8"},
  };
  for (const Case& c : cases) {
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(c.text);
      try {
        if (which == 0)
          EnumType_GetLocales(String(c.text));
        else
          EnumType_GetLocaleItems(String(c.text), String("en"));
        ADD_FAILURE() << "no error";
      } catch (const xExternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), ERR_EXTERNAL_INVALID_PARAMETER);
        EXPECT_EQ(std::string(e.get_Param(1).getBufferUtf8()), c.offset);
      }
    }
  }
}

}  // namespace
}  // namespace tqr
