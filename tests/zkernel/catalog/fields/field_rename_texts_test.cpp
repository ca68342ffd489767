// A field's new name written into SQL texts: only identifiers that name the
// old one change, in their own quotes, and a new name that is no plain word
// is quoted; literals, comments, function names and partial words stay.
#include "zkernel/catalog/fields/field_rename_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/kernel_environment.h"

namespace tqr {
namespace {

struct RenameCase {
  char16_t const* text;
  char16_t const* from;
  char16_t const* to;
  bool caseSensitive;
  RenameScope scope;
  // Null when the text is not rewritten.
  char16_t const* expected;
};

std::string Utf8(char16_t const* text) {
  return text ? String(text).getBufferUtf8() : std::string("(none)");
}

TEST(RenameIdentifierInSql, RewritesExactlyTheIdentifiersThatNameTheField) {
  constexpr RenameScope kEvery = RenameScope::kEvery;
  RenameCase const cases[] = {
      {u"a > 0", u"a", u"b", false, kEvery, u"b > 0"},
      {u"a + a*2 > a", u"a", u"b", false, kEvery, u"b + b*2 > b"},
      {u"A > 0", u"a", u"b", false, kEvery, u"b > 0"},
      {u"A > 0", u"a", u"b", true, kEvery, nullptr},
      {u"\"a\" > 0", u"a", u"b", false, kEvery, u"\"b\" > 0"},
      {u"`a` + a", u"a", u"b", false, kEvery, u"`b` + b"},
      {u"'a' = a", u"a", u"b", false, kEvery, u"'a' = b"},
      {u"a /* a */ + 1", u"a", u"b", false, kEvery, u"b /* a */ + 1"},
      {u"a(1) + a", u"a", u"b", false, kEvery, u"a(1) + b"},
      {u"ab + a_b + ba", u"a", u"b", false, kEvery, nullptr},
      {u"ab+a", u"a", u"zz", false, kEvery, u"ab+zz"},
      {u"a.a > a", u"a", u"b", false, kEvery, u"b.b > b"},
      {u"a.a > a", u"a", u"b", false, RenameScope::kNotQualifier, u"a.b > b"},
      {u"a.a > a.x.a", u"a", u"b", false, RenameScope::kPlain, nullptr},
      {u"a.a > a", u"a", u"b", false, RenameScope::kPlain, u"a.a > b"},
      {u"a.x > 0", u"a", u"b", false, RenameScope::kNotQualifier, nullptr},
      {u"a > 0", u"a", u"new name", false, kEvery, u"\"new name\" > 0"},
      {u"a > 0", u"a", u"select", false, kEvery, u"\"select\" > 0"},
      {u"a > 0", u"a", u"9lives", false, kEvery, u"\"9lives\" > 0"},
      {u"\"a\" > 0", u"a", u"say \"hi\"", false, kEvery, u"`say \"hi\"` > 0"},
      {u"a > 0", u"a", u"both \" and `", false, kEvery, nullptr},
      {u"\u00e4 + 1 > \u00c4", u"\u00e4", u"\u00f6", false, kEvery, u"\u00f6 + 1 > \u00f6"},
      {u"a > 'open", u"a", u"b", false, kEvery, nullptr},
      {u"CASE WHEN a IS NULL THEN 0 ELSE a END", u"a", u"b", false, kEvery,
       u"CASE WHEN b IS NULL THEN 0 ELSE b END"},
      // A table's name: only where it qualifies a field.
      {u"t.t > t", u"t", u"u", false, RenameScope::kQualifier, u"u.t > t"},
      {u"\"t\".a + `T`.b", u"t", u"u", false, RenameScope::kQualifier, u"\"u\".a + `u`.b"},
      {u"T.a > 0", u"t", u"u", true, RenameScope::kQualifier, nullptr},
      {u"t.a > 0", u"t", u"new t", false, RenameScope::kQualifier, u"\"new t\".a > 0"},
      {u"t > 0 AND t(1) > 0 AND 't.a' <> ''", u"t", u"u", false, RenameScope::kQualifier, nullptr},
      {u"t.a > 0", u"t", u"both \" and `", false, RenameScope::kQualifier, nullptr},
  };
  for (RenameCase const& c : cases) {
    SCOPED_TRACE(Utf8(c.text) + " : " + Utf8(c.from) + " -> " + Utf8(c.to));
    std::optional<String> const renamed =
        RenameIdentifierInSql(String(c.text), String(c.from), String(c.to), c.caseSensitive, c.scope);
    EXPECT_EQ(renamed ? std::string(renamed->getBufferUtf8()) : std::string("(none)"), Utf8(c.expected));
  }
}

}  // namespace
}  // namespace tqr
