// Reads the numeric fields of date and time texts the way a formatted scan
// with "%hu", "%lu"/"%ld" and "%c" reads them: a number skips leading white
// space, takes an optional sign and decimal digits (none: the scan stops); a
// separator is any single character. Fields after a stop stay as they were.
#pragma once

#include <cstdint>

#include "zshared/values/date/date_format.h"

namespace tqr {

class FieldScanner {
 public:
  explicit FieldScanner(const char* text) : mText(text) {}

  // False (and the scan stopped) when no number starts here.
  bool Number(uint16_t& out);
  bool Number(int64_t& out);
  // Any one character; false at the end of the text.
  bool Separator();

  // Day, month and year in the given order, one separator between them;
  // false when any of them is missing or the order is unknown.
  bool Date(EDateFormat order, int64_t& year, uint16_t& month, uint16_t& day);
  // Hours, minutes, seconds and milliseconds, one separator between them.
  bool Time(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& millisecond);

  bool stopped() const { return mStopped; }

 private:
  bool Digits(bool& negative, uint64_t& magnitude);

  const char* mText;
  bool mStopped = false;
};

}  // namespace tqr
