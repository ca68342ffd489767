// The date-and-time format record that every database holds and that
// date-like values read at each conversion: separators, the order of the date
// parts and the two-digit-year rule.
#pragma once

#include <cstdint>

namespace tqr {

// Order of the three date parts in text.
enum EDateFormat : int32_t { kMDY = 0, kDMY = 1, kYMD = 2, kMYD = 3, kDYM = 4, kYDM = 5 };

// A plain record, copied whole. The two unnamed words are carried along for
// the database properties but read by no conversion.
struct DTFormat {
  char16_t DateSep = u'/';
  char16_t TimeSep = u':';
  EDateFormat DateFormat = kDMY;
  int32_t Reserved1 = 0;
  uint16_t CenturyBound = 20;  // 0 switches the century rule off
  int32_t Century1 = 1900;     // added to a two-digit year above the bound
  int32_t Century2 = 2000;     // added to a two-digit year at or below the bound
  int32_t Reserved2 = 32;

  // Two-digit-year rule: with a nonzero bound, a year of 0 to 99 gets
  // Century1 when it is above the bound, else Century2.
  void AdjustCentury(int32_t& year) const {
    if (CenturyBound != 0 && static_cast<uint32_t>(year) <= 99)
      year += (static_cast<int32_t>(CenturyBound) < year) ? Century1 : Century2;
  }
};

}  // namespace tqr
