#include "zkernel/catalog/user_types/enum_idents_text.h"

#include <string_view>

namespace tqr {

String WriteEnumIdentsText(std::vector<String> const& base, std::vector<EnumLocaleList> const& locales) {
  String text;
  auto append = [&text](String const& locale, std::vector<String> const& idents) {
    text += u':';
    text += locale;
    text += u':';
    for (String const& ident : idents) {
      text += ident;
      text += u',';
    }
  };
  append(String(kEnumBaseLocale), base);
  for (EnumLocaleList const& list : locales) append(list.mLocale, list.mIdents);
  return text;
}

std::vector<EnumLocaleList> ReadEnumIdentsText(String const& text) {
  std::u16string_view const all = text.view();
  std::vector<EnumLocaleList> lists;
  size_t start = 1;
  while (start < all.size()) {
    size_t const nameEnd = all.find(u':', start);
    if (nameEnd == std::u16string_view::npos) break;
    EnumLocaleList list;
    list.mLocale = String(all.data() + start, all.data() + nameEnd);
    size_t const listEnd = all.find(u':', nameEnd + 1);
    std::u16string_view const items =
        all.substr(nameEnd + 1,
                   listEnd == std::u16string_view::npos ? std::u16string_view::npos : listEnd - nameEnd - 1);
    size_t from = 0;
    for (size_t comma = items.find(u','); comma != std::u16string_view::npos;
         comma = items.find(u',', from)) {
      list.mIdents.emplace_back(items.data() + from, items.data() + comma);
      from = comma + 1;
    }
    lists.push_back(std::move(list));
    if (listEnd == std::u16string_view::npos) break;
    start = listEnd + 1;
  }
  return lists;
}

}  // namespace tqr
