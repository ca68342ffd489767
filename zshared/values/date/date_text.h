// Date text: the writer by date order and separator, the unchecked reader,
// the validating reader (shape check with an ISO fallback, then a range
// check), and the conversion-matrix entries between dates and texts or bytes.
//
// Text form by order (y = the year with its sign, at least four digits,
// "%.4li"; m, d "%.2u"):
//   kMDY m s d s y   kDMY d s m s y   kYMD y s m s d
//   kMYD m s y s d   kDYM d s y s m   kYDM y s d s m
// Every digit of a year beyond 9999 is written, so that the text reads back
// as the same date.
#pragma once

#include <cstdint>

#include "zshared/values/date/date_format.h"
#include "zshared/values/date/date_time_encoding.h"

namespace tqr {

class I_Value;

// Characters of the longest date text: one of the lowest year the packed
// date holds (01/01/-4194304).
inline constexpr int kLongestDateText = 14;

// Writes the text into buffer (kLongestDateText + 1 bytes at least); returns
// its length. An
// order outside kMDY..kYDM writes the empty text.
int Convert_date_str_fast(const DateEncoded& date, EDateFormat order, char sep, char* buffer);
int Convert_date_str_fast(const DateEncoded& date, EDateFormat order, char16_t sep, char16_t* buffer);

// Unchecked reader; returns the length of the year field (4 for empty text).
uint16_t Convert_str_date_aa_fast(const char* text, const DTFormat* format, DateEncoded& date);
uint16_t Convert_str_date_uu_fast(const char16_t* first, const char16_t* last, const DTFormat* format,
                                  DateEncoded& date);

// A date's fields as its text writes them, the year not yet cut to the
// packed word's 23 bits.
struct DateFields {
  int64_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;

  DateEncoded Packed() const { return DateEncoded::Make(static_cast<int32_t>(year), month, day); }
};

// The unchecked readers' core, shared with date-times: the date at the start
// of a non-empty text (a leading minus makes the year negative) and, when time
// is given, the time after one more separator. Returns the length of the year
// field.
uint16_t ScanDateFields(const char* text, const DTFormat& format, DateFields& date, TimeEncoded* time);
// The same, packed.
uint16_t ScanDateText(const char* text, const DTFormat& format, DateEncoded& date, TimeEncoded* time);

// Validating readers: throw xValueError ERR_DATE_VALUE_NOT_MATCH_FORMAT (text, position, pattern) for a
// text of the wrong shape and ERR_DATE_VALUE_HAVE_WRONG_NUMBERS (text) for a day the calendar lacks or a
// year the packed word cannot hold.
void Convert_str_date_aa_aux(const char* text, const DTFormat* format, DateEncoded& date);
void Convert_str_date_uu_aux(const char16_t* first, const char16_t* last, const DTFormat* format,
                             DateEncoded& date);

// Conversion matrix entries: texts to Date, Date to texts, bytes to Date.
void Convert_str_date(const I_Value* source, I_Value* target);
void Convert_date_str(const I_Value* source, I_Value* target);
void Convert_bin_date(const I_Value* source, I_Value* target);

}  // namespace tqr
