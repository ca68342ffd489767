// Shape checks of date, time and date-time texts, run before they are parsed.
// Each returns 0 for an acceptable shape, else the 1-based position of the
// first character that breaks it; one past the end means the text stopped
// too early.
#pragma once

#include "zshared/values/date/date_format.h"

namespace tqr {

// Day, month and year in the order of format.DateFormat with format.DateSep
// between them; the year may carry a minus sign. -1 for an unknown order.
int CheckDateText(const char* text, const DTFormat& format);

// h[h][:m[m][:s[s][(:|.)f[f[f]]]]] with format.TimeSep as separator.
int CheckTimeText(const char* text, const DTFormat& format);

// A date, optionally followed by one blank and a time.
int CheckDateTimeText(const char* text, const DTFormat& format);

}  // namespace tqr
