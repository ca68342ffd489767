#include "zshared/values/date/date_format_pattern.h"

#include <string>

#include "zshared/foundation/strings/string.h"
#include "zshared/values/date/date_format.h"

namespace tqr {
namespace {

std::u16string Join(const char16_t* a, const char16_t* b, const char16_t* c, char16_t separator) {
  std::u16string out = a;
  out += separator;
  out += b;
  out += separator;
  out += c;
  return out;
}

std::u16string DatePattern(const DTFormat& format) {
  const char16_t sep = format.DateSep;
  switch (format.DateFormat) {
    case kMDY:
      return Join(u"MM", u"DD", u"YYYY", sep);
    case kDMY:
      return Join(u"DD", u"MM", u"YYYY", sep);
    case kYMD:
      return Join(u"YYYY", u"MM", u"DD", sep);
    case kMYD:
      return Join(u"MM", u"YYYY", u"DD", sep);
    case kDYM:
      return Join(u"DD", u"YYYY", u"MM", sep);
    case kYDM:
      return Join(u"YYYY", u"DD", u"MM", sep);
  }
  return {};
}

std::u16string TimePattern(const DTFormat& format) {
  std::u16string out = Join(u"hh", u"mm", u"ss", format.TimeSep);
  out += format.TimeSep;
  out += u"ms";
  return out;
}

String ToString(const std::u16string& text) {
  return String(text.data(), static_cast<int>(text.size()));
}

}  // namespace

String GetDateFormatA(const DTFormat* format) {
  return format ? ToString(DatePattern(*format)) : String();
}

String GetTimeFormatA(const DTFormat* format) {
  return format ? ToString(TimePattern(*format)) : String();
}

String GetDateTimeFormat(const DTFormat* format) {
  if (format == nullptr) return String();
  return ToString(DatePattern(*format) + u" " + TimePattern(*format));
}

}  // namespace tqr
