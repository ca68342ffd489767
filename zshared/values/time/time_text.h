// Time text: "hh s mm s ss s mmm" (each field zero-padded, milliseconds mod
// 1000, s the low byte of the format's time separator), always 12 characters;
// the unchecked and checked readers; the conversion-matrix entries.
#pragma once

#include <cstdint>

#include "zshared/values/date/date_format.h"
#include "zshared/values/date/date_time_encoding.h"

namespace tqr {

class I_Value;

// out holds 13 bytes at least; returns the length.
int Convert_time_str_aa_fast(const TimeEncoded& time, char separator, char* out);
int Convert_time_str_uu_fast(const TimeEncoded& time, char16_t separator, char16_t* out);

void Convert_str_time_aa_fast(const char* text, const DTFormat* format, TimeEncoded& time);
void Convert_str_time_uu_fast(const char16_t* first, const char16_t* last, const DTFormat* format,
                              TimeEncoded& time);

// Checked readers: xValueError ERR_TIME_VALUE_NOT_MATCH_FORMAT (text, position, pattern) for a text of
// the wrong shape, ERR_TIME_VALUE_HAVE_WRONG_NUMBERS (text) for a field out of range; the word is left
// unchanged in both cases.
void Convert_str_time_aa_aux(const char* text, const DTFormat* format, TimeEncoded& time);
void Convert_str_time_uu_aux(const char16_t* first, const char16_t* last, const DTFormat* format,
                             TimeEncoded& time);

void Convert_str_time(const I_Value* source, I_Value* target);
void Convert_bin_time(const I_Value* source, I_Value* target);
void Convert_time_str(const I_Value* source, I_Value* target);

}  // namespace tqr
