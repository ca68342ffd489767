#include "zshared/foundation/schema/enum_definition_text.h"

#include <string>
#include <string_view>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

[[noreturn]] void SyntaxError(size_t offset) {
  throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, std::to_string(offset));
}

std::string_view EightBit(const String& s) {
  const char* text = s.isSingleByte() ? s.getBufferA() : s.getBufferUtf8();
  return text ? std::string_view(text) : std::string_view();
}

// One pass over the text. `onQuoted(text, insideParens, localeExpected)` sees
// every quoted text and returns false to stop; `atTopLevel()` is asked before
// each character outside parentheses and returns false to stop.
template <class OnQuoted, class AtTopLevel>
void Scan(std::string_view text, OnQuoted onQuoted, AtTopLevel atTopLevel) {
  if (text.empty()) SyntaxError(0);
  bool inside = false;
  bool localeExpected = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!inside && !atTopLevel()) return;
    switch (text[i]) {
      case '\'': {
        size_t end = text.find('\'', i + 1);
        if (end == std::string_view::npos) SyntaxError(text.size());
        bool wasLocale = localeExpected && !inside;
        if (wasLocale) localeExpected = false;
        if (!onQuoted(text.substr(i + 1, end - i - 1), inside, wasLocale)) return;
        i = end;
        break;
      }
      case '(':
        inside = true;
        break;
      case ')':
        inside = false;
        break;
      case ',':
        if (!inside) localeExpected = true;
        break;
      case ':':
        if (inside) SyntaxError(i + 1);
        break;
      default:
        break;
    }
  }
}

smart_ptr<ArrayOfClasses<String>> NewList() {
  return smart_ptr<ArrayOfClasses<String>>(new ArrayOfClasses<String>(10));
}

}  // namespace

smart_ptr<ArrayOfClasses<String>> EnumType_GetLocales(const String& definition) {
  auto list = NewList();
  list->Append(String("en"));
  Scan(
      EightBit(definition),
      [&](std::string_view quoted, bool, bool isLocale) {
        if (isLocale) list->Append(String(quoted.data(), int(quoted.size())));
        return true;
      },
      [] { return true; });
  return list;
}

smart_ptr<ArrayOfClasses<String>> EnumType_GetLocaleItems(const String& definition, const String& locale) {
  auto items = NewList();
  const std::string wanted(locale.getBufferA());
  std::string current = "en";
  bool found = false;
  Scan(
      EightBit(definition),
      [&](std::string_view quoted, bool inside, bool isLocale) {
        // Only texts inside a group are identifiers; a locale name outside is never one.
        if (inside && current == wanted) {
          items->Append(String(quoted.data(), int(quoted.size()), "UTF-8"));
          found = true;
        }
        if (isLocale) current = std::string(quoted);
        return true;
      },
      [&] { return !found; });
  return items;
}

}  // namespace tqr
