// The stored text of an enumeration's identifier lists (the attribute
// "TypeEnumIdents" of its schema item). For the base list, under the locale
// name "en", and then for every locale in ascending order of its name:
//   ":" + locale name + ":" + every identifier of that list, each followed by ","
// Two identifiers red and green with a German locale give
//   :en:red,green,:de:rot,grün,
// Neither a locale name nor an identifier may hold ":" or ",": the type
// refuses them before they reach the text.
#pragma once

#include <vector>

#include "zshared/foundation/strings/string.h"

namespace tqr {

struct EnumLocaleList {
  String mLocale;
  std::vector<String> mIdents;
};

// The name the base list is stored under.
inline constexpr char16_t kEnumBaseLocale[] = u"en";

// `locales` in ascending order of name.
String WriteEnumIdentsText(std::vector<String> const& base, std::vector<EnumLocaleList> const& locales);

// The lists in the order of the text, the base list under "en" among them.
// The character before the first locale name is skipped; a piece after the
// last "," of a list is ignored; an empty text gives no list.
std::vector<EnumLocaleList> ReadEnumIdentsText(String const& text);

}  // namespace tqr
