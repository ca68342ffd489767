// Small helpers shared by the Date, Time and DateTime values and their
// conversion-matrix entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zshared/values/date/date_format.h"
#include "zshared/values/date/date_text.h"
#include "zshared/values/date/date_time_encoding.h"

namespace tqr {

class I_Value;
class String;

// The ISO fallback format (year-month-day, "-"), built once.
const DTFormat& IsoDTFormat();

// The format a date-like value reads: its own binding when it answers
// I_ValueDate, I_ValueTime or I_ValueDateTime, else the locale's.
const DTFormat* DateFormatOf(const I_Value& value);

// Writes a payload word into a fixed-size value without touching its NULL
// state (converters leave NULL to their callers).
void StorePayload(I_Value& target, int32_t word);
void StorePayload(I_Value& target, uint32_t word);
void StorePayload(I_Value& target, int64_t word);

// Gives a text value the text, cut to its maximal characters (a TEXT value
// grows to it).
void StoreText(I_Value& target, const char* text, int length);

// The bytes of a binary or variant value, at most max, up to a zero byte, as
// zero-terminated 8-bit text; out holds max + 1 bytes.
void CopyBytesAsText(const I_Value& source, size_t max, char* out);

// A pattern String (GetDateFormatA and its kin) as 8-bit text for an error
// parameter.
std::string PatternText(const String& pattern);

// Copies n characters of 8-bit text and its terminator to UTF-16; returns n.
int WidenText(const char* text, int n, char16_t* out);

// The format a text is read by: format when check accepts its shape, else the
// ISO format. When neither does: xValueError errorCode with the text, the
// position the ISO check failed at and the pattern of format.
const DTFormat* ReadingFormat(const char* text, const DTFormat* format,
                              int (*check)(const char*, const DTFormat&), uint32_t errorCode,
                              String (*pattern)(const DTFormat*));

// The length of the year field of a date text (after any leading minus) in
// the format's order. With timeFollows the blank before the time ends a year
// that closes the date.
long YearFieldLength(const char* text, const DTFormat& format, bool timeFollows);

// The date a validating reader hands on: the empty date (every field 0), or
// a day the calendar has (a month of 1 to 12, a day of that month's length in
// the Gregorian count of leap years) in a year the packed word holds, once a
// year written with three digits or fewer took the format's century. Nothing
// for any other fields.
std::optional<DateEncoded> CheckedDate(const DateFields& fields, uint16_t yearLength, const DTFormat& format);

}  // namespace tqr
