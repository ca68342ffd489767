// Reads the date and time conventions of the environment's default locale.
#include "zshared/values/date/date_format.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>

namespace tqr {
namespace {

// Expands the shorthand conversions so that the order of %d, %m and %y can be read.
const char* ExpandShorthand(char conversion) {
  switch (conversion) {
    case 'D':
      return "m/d/y";
    case 'F':
      return "Y-m-d";
    case 'T':
      return "H:M:S";
    case 'R':
      return "H:M";
    default:
      return nullptr;
  }
}

// Walks a strftime pattern and reports the conversion letters in order and the
// first literal character that stands between two of them.
struct PatternShape {
  char order[8] = {};
  int count = 0;
  char separator = 0;
};

void AddConversion(PatternShape& shape, char letter) {
  if (shape.count < 7) shape.order[shape.count++] = letter;
}

PatternShape ReadPattern(const char* pattern) {
  PatternShape shape;
  for (const char* p = pattern; *p != 0; ++p) {
    if (*p != '%') {
      if (shape.count > 0 && shape.separator == 0 && *p != ' ') shape.separator = *p;
      continue;
    }
    ++p;
    while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;
    if (*p == 0) break;
    if (const char* expanded = ExpandShorthand(*p)) {
      for (const char* e = expanded; *e != 0; ++e) {
        if (std::isalpha(static_cast<unsigned char>(*e))) {
          AddConversion(shape, *e);
        } else if (shape.separator == 0) {
          shape.separator = *e;
        }
      }
    } else {
      AddConversion(shape, *p);
    }
  }
  return shape;
}

// Maps the order of day, month and year to the three orders a system locale gives.
bool DateOrderOf(const PatternShape& shape, EDateFormat& order) {
  char parts[3];
  int n = 0;
  for (int i = 0; i < shape.count && n < 3; ++i) {
    char c = shape.order[i];
    if (c == 'd' || c == 'e')
      parts[n++] = 'd';
    else if (c == 'm' || c == 'b' || c == 'B' || c == 'h')
      parts[n++] = 'm';
    else if (c == 'y' || c == 'Y' || c == 'C' || c == 'G')
      parts[n++] = 'y';
  }
  if (n != 3) return false;
  if (parts[0] == 'm' && parts[1] == 'd')
    order = kMDY;
  else if (parts[0] == 'd' && parts[1] == 'm')
    order = kDMY;
  else if (parts[0] == 'y' && parts[1] == 'm')
    order = kYMD;
  else if (parts[0] == 'm' && parts[1] == 'y')
    order = kMYD;
  else if (parts[0] == 'd' && parts[1] == 'y')
    order = kDYM;
  else if (parts[0] == 'y' && parts[1] == 'd')
    order = kYDM;
  else
    return false;
  return true;
}

}  // namespace

namespace {

struct LocaleConventions {
  char16_t dateSep = u'/';
  char16_t timeSep = u':';
  EDateFormat order = kMDY;
};

LocaleConventions QueryLocale() {
  LocaleConventions result;
  locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr))
    locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return result;

  PatternShape date = ReadPattern(nl_langinfo_l(D_FMT, locale));
  if (date.separator != 0) result.dateSep = static_cast<unsigned char>(date.separator);
  EDateFormat order;
  if (DateOrderOf(date, order)) result.order = order;

  PatternShape time = ReadPattern(nl_langinfo_l(T_FMT, locale));
  if (time.separator != 0) result.timeSep = static_cast<unsigned char>(time.separator);

  freelocale(locale);
  return result;
}

}  // namespace

void GetCurrentDateTimeFormat(DTFormat& format) {
  // The environment's locale is read once, by the first caller (the others
  // wait for it), and only read after: every value without a database and
  // every statement's result asks for it, so no lock is taken.
  static const LocaleConventions conventions = QueryLocale();
  format.DateSep = conventions.dateSep;
  format.TimeSep = conventions.timeSep;
  format.DateFormat = conventions.order;
}

DTFormat MakeLocaleDTFormat() {
  DTFormat format;
  GetCurrentDateTimeFormat(format);
  return format;
}

DTFormat MakeIsoDTFormat() {
  DTFormat format = MakeLocaleDTFormat();
  format.DateFormat = kYMD;
  format.DateSep = u'-';
  return format;
}

}  // namespace tqr
