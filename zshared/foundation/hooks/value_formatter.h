// The value formatter as the foundation sees it: an interface the kernel
// implements, made through a factory the kernel installs at start.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

enum EFormat : int32_t {
  kNumberFormat = 1,
  kCurrencyFormat = 2,
  kPercentageFormat = 3,
  kScientificFormat = 4,
  kDateFormat = 5,
  kRuleBasedFormat_SpellOut = 6,
  kRuleBasedFormat_Ordinal = 7,
  kRuleBasedFormat_Duration = 8,
  kRuleBasedFormat_Pattern = 9,
  kDateFormatFull = 10,
  kDateFormatLong = 11,
  kDateFormatMedium = 12,
  kDateFormatShort = 13,
  kDateFormat_Pattern = 14,
};

class I_ValueFormater : public I_Unknown {
 public:
  virtual void Init(String const* pattern, EFormat format, String const* locale) = 0;
  virtual String FormatLLong(int64_t value) = 0;
  virtual String FormatDouble(double value) = 0;
  // Packed forms: date = year << 9 | month << 5 | day;
  // time = hour << 27 | minute << 21 | second << 15 | millisecond.
  virtual String FormatDate(uint32_t date) = 0;
  virtual String FormatTime(uint32_t time) = 0;
  virtual String FormatDateTime(uint64_t dateTime) = 0;
};

using CreateValueFormaterFunction = smart_ptr<I_ValueFormater> (*)(String const* format, EFormat kind,
                                                                   String const* locale);

// Null removes the factory.
void SetCreateValueFormaterFunction(CreateValueFormaterFunction factory);
// The installed factory's formatter, or null when none is installed.
smart_ptr<I_ValueFormater> CreateLocalValueFormater(String const* format, EFormat kind, String const* locale);

}  // namespace tqr
