#include "zshared/values/enums/enum_functions.h"

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

String TypeName(const I_Type_Enumerated& type) {
  auto* info = static_cast<const I_Type*>(type.QueryInterface(I_Type::kInterfaceId));
  return info ? info->get_TypeName() : String(u"Unknown");
}

bool IsZeroText(const String& text) {
  const char16_t* units = text.c_str();
  return !units || text.length() == 0 || (text.length() == 1 && units[0] == u'0');
}

// The text as an unsigned decimal number; 0 when it is not one.
uint32_t DecimalOf(const String& text) {
  const char16_t* units = text.c_str();
  const int length = text.length();
  if (!units || length == 0 || length > 10) return 0;
  uint64_t n = 0;
  for (int i = 0; i < length; ++i) {
    if (units[i] < u'0' || units[i] > u'9') return 0;
    n = n * 10 + (units[i] - u'0');
  }
  return n > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(n);
}

bool HasName(const String& name) {
  return name.c_str() && name.length() > 0;
}

[[noreturn]] void ThrowNotMember(uint32_t number, const String& text, const I_Type_Enumerated& type) {
  const String shown = number ? String(std::to_string(number).c_str()) : text;
  throw xValueError(ERR_ENUM_VALUE_INVALID, shown.c_str(), TypeName(type).c_str());
}

template <class NameOf, class IndexOf>
uint16_t IndexFor(const String& text, const I_Type_Enumerated& type, NameOf nameOf, IndexOf indexOf) {
  if (const uint16_t index = indexOf(text)) return index;
  if (IsZeroText(text)) return 0;
  const uint32_t number = DecimalOf(text);
  if (number != 0 && number <= 0xFFFF && HasName(nameOf(static_cast<uint16_t>(number))))
    return static_cast<uint16_t>(number);
  ThrowNotMember(number, text, type);
}

}  // namespace

uint16_t GetEnumValueAsInt(const String& text, smart_ptr<I_Type_Enumerated> type) {
  return IndexFor(
      text, *type, [&](uint16_t i) { return type->get_IdentAsString(i); },
      [&](const String& name) { return type->get_IdentAsLong(name); });
}

uint16_t GetLocaleEnumValueAsInt(const String& locale, const String& text,
                                 smart_ptr<I_Type_Enumerated> type) {
  return IndexFor(
      text, *type, [&](uint16_t i) { return type->get_LocaleIdentAsString(locale, i); },
      [&](const String& name) { return type->get_LocaleIdentAsLong(locale, name); });
}

String GetEnumValueAsString(const String& text, smart_ptr<I_Type_Enumerated> type) {
  if (type->get_IdentAsLong(text) != 0 || IsZeroText(text)) return text;
  const uint32_t number = DecimalOf(text);
  if (number != 0 && number <= 0xFFFF) {
    const String& name = type->get_IdentAsString(static_cast<uint16_t>(number));
    if (HasName(name)) return name;
  }
  throw xTypeError(ERR_TYPE_BAD_DEFAULT_VALUE, TypeName(*type).c_str(), text.c_str());
}

void CheckValue(uint16_t index, smart_ptr<I_Type_Enumerated> type) {
  if (index == 0 || HasName(type->get_IdentAsString(index))) return;
  ThrowNotMember(index, String(), *type);
}

String ConvertEnumValueTo(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type) {
  return type->get_LocaleIdentAsString(locale, GetEnumValueAsInt(text, type));
}

String ConvertEnumValueFrom(const String& locale, const String& text, smart_ptr<I_Type_Enumerated> type) {
  return type->get_IdentAsString(GetLocaleEnumValueAsInt(locale, text, type));
}

}  // namespace tqr
