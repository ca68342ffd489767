// Date-time text: the date part as for dates, one blank, then the time as
// "hh t mm t ss t mmm" with the time separator t; 23 characters for a year of
// four digits. The unchecked and validating readers and the
// conversion-matrix entries between date-times, dates, times and texts.
#pragma once

#include <cstdint>

#include "zshared/values/date/date_format.h"
#include "zshared/values/date/date_time_encoding.h"

namespace tqr {

class I_Value;

// Characters of the longest date-time text, the longest date's and a time.
inline constexpr int kLongestDateTimeText = 27;

// buffer holds kLongestDateTimeText + 1 bytes at least; returns the length.
int Convert_datetime_str_fast(const DateTimeEncoded& dt, EDateFormat order, char dateSep, char timeSep,
                              char* buffer);
int Convert_datetime_str_fast(const DateTimeEncoded& dt, EDateFormat order, char16_t dateSep,
                              char16_t timeSep, char16_t* buffer);

uint16_t Convert_str_datetime_aa_fast(const char* text, const DTFormat* format, DateTimeEncoded& dt);
uint16_t Convert_str_datetime_uu_fast(const char16_t* first, const char16_t* last, const DTFormat* format,
                                      DateTimeEncoded& dt);

// Validating readers: xValueError ERR_DATETIME_VALUE_NOT_MATCH_FORMAT (text, position, pattern) or
// ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS (text).
void Convert_str_datetime_aa_aux(const char* text, const DTFormat* format, DateTimeEncoded& dt);
void Convert_str_datetime_uu_aux(const char16_t* first, const char16_t* last, const DTFormat* format,
                                 DateTimeEncoded& dt);

void Convert_str_datetime(const I_Value* source, I_Value* target);
void Convert_datetime_str(const I_Value* source, I_Value* target);
void Convert_bin_datetime(const I_Value* source, I_Value* target);
void Convert_datetime_date(const I_Value* source, I_Value* target);
void Convert_datetime_time(const I_Value* source, I_Value* target);
void Convert_date_datetime(const I_Value* source, I_Value* target);
void Convert_time_datetime(const I_Value* source, I_Value* target);

}  // namespace tqr
