// The patterns that describe a DTFormat in error messages and tools:
// "DD/MM/YYYY", "hh:mm:ss:ms" and the two joined by one blank.
#pragma once

namespace tqr {

class String;
struct DTFormat;

// "YYYY", "MM" and "DD" in the order of DateFormat joined by DateSep; empty
// for an unknown order.
String GetDateFormatA(const DTFormat* format);
// "hh", "mm", "ss" and "ms" joined by TimeSep.
String GetTimeFormatA(const DTFormat* format);
String GetDateTimeFormat(const DTFormat* format);

}  // namespace tqr
