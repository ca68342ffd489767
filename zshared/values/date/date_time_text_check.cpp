#include "zshared/values/date/date_time_text_check.h"

#include <algorithm>
#include <cstring>

#include "zshared/values/date/date_text.h"

namespace tqr {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Walks text and pattern together. Pattern letters: "-" an optional minus
// sign; "n" or "nK" a run of 1..K digits (K absent: 255); "s" the separator;
// "e" the end of the pattern; anything else is skipped.
int MatchDatePattern(const char* text, const char* pattern, char separator) {
  size_t i = 0;
  const char* p = pattern;
  while (*p != 0 && *p != 'e') {
    if (text[i] == 0) return static_cast<int>(i) + 1;
    switch (*p) {
      case '-':
        if (text[i] == '-') ++i;
        ++p;
        break;
      case 'n': {
        ++p;
        int limit = 255;
        if (IsDigit(*p)) limit = *p++ - '0';
        if (!IsDigit(text[i])) return static_cast<int>(i) + 1;
        int count = 0;
        while (IsDigit(text[i])) {
          if (++count > limit) return static_cast<int>(i) + 1;
          ++i;
        }
        break;
      }
      case 's':
        if (text[i] != separator) return static_cast<int>(i) + 1;
        ++i;
        ++p;
        break;
      default:
        ++p;
        break;
    }
  }
  return text[i] == 0 ? 0 : static_cast<int>(i) + 1;
}

// Reads a run of 1..limit digits at text[i]; 0 when it is there, else the
// 1-based error position.
int ReadRun(const char* text, size_t& i, int limit) {
  if (!IsDigit(text[i])) return static_cast<int>(i) + 1;
  int count = 0;
  while (IsDigit(text[i])) {
    if (++count > limit) return static_cast<int>(i) + 1;
    ++i;
  }
  return 0;
}

char NarrowSeparator(char16_t separator) {
  return separator < 0x80 ? static_cast<char>(separator) : '\0';
}

}  // namespace

int CheckDateText(const char* text, const DTFormat& format) {
  if (text == nullptr) return 1;
  const char* pattern;
  switch (format.DateFormat) {
    case kMDY:
    case kDMY:
      pattern = "-n2sn2s-ne";
      break;
    case kYMD:
    case kYDM:
      pattern = "-nsn2sn2e";
      break;
    case kMYD:
    case kDYM:
      pattern = "-n2s-nsn2e";
      break;
    default:
      return -1;
  }
  return MatchDatePattern(text, pattern, NarrowSeparator(format.DateSep));
}

int CheckTimeText(const char* text, const DTFormat& format) {
  if (text == nullptr) return 1;
  const char separator = NarrowSeparator(format.TimeSep);
  size_t i = 0;
  // Hours, minutes and seconds: each but the first after the separator.
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (text[i] == 0) return 0;
      if (text[i] != separator) return static_cast<int>(i) + 1;
      ++i;
    }
    if (int error = ReadRun(text, i, 2)) return error;
  }
  if (text[i] == 0) return 0;
  if (text[i] != separator && text[i] != '.') return static_cast<int>(i) + 1;
  ++i;
  if (int error = ReadRun(text, i, 3)) return error;
  return text[i] == 0 ? 0 : static_cast<int>(i) + 1;
}

namespace {

// The blank between the date and the time: the first one, but with a blank
// for the date separator the first after the date's own two.
const char* DateTimeBlank(const char* text, const DTFormat& format) {
  const char* blank = std::strchr(text, ' ');
  if (NarrowSeparator(format.DateSep) != ' ') return blank;
  for (int inDate = 2; blank != nullptr && inDate > 0; --inDate) blank = std::strchr(blank + 1, ' ');
  return blank;
}

}  // namespace

int CheckDateTimeText(const char* text, const DTFormat& format) {
  if (text == nullptr) return 1;
  if (text[0] == ' ') return 1;
  const char* blank = DateTimeBlank(text, format);
  if (blank == nullptr) return CheckDateText(text, format);

  char date[kLongestDateText + 1] = {};
  size_t dateLength = static_cast<size_t>(blank - text);
  std::memcpy(date, text, std::min(dateLength, static_cast<size_t>(kLongestDateText)));
  if (int error = CheckDateText(date, format)) return error;

  int blankPosition = static_cast<int>(blank - text) + 1;
  int error = CheckTimeText(blank + 1, format);
  return error > 0 ? error + blankPosition : error;
}

}  // namespace tqr
