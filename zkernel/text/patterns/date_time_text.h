// Reading dates and times out of short texts by a database's date-time
// format, for the date and time functions that get text arguments. Numbers
// are decimal and separated by any one character; a number the text lacks
// keeps the value the caller put there; ranges are not checked. Only the low
// byte of the format's separators is compared.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/dt_format.h"

namespace tqr {

// A text with the date separator is a date in the format's order (kMDY, kDMY
// or kYMD; the other orders read nothing); a leading '-' makes the year
// negative; a year of at most three digits (or none) gets its century by
// the format's rule, one of four digits or more keeps its own. A text
// whose third character is the time separator is a time alone: year, month
// and day become 0. Returns true when the text is neither, is null, or holds
// a character outside the invariant set (a digit of another script).
bool ParseDateText(char16_t const* text, DTFormat const* format, int32_t& year, uint16_t& month,
                   uint16_t& day);

// The time follows the first space of a date-and-time text, or starts the
// text when it holds the time separator; a date alone (only the date
// separator) gives 00:00:00. The millisecond is 0 unless the text has one.
// Returns true when the text is none of these, is null, or holds a character
// outside the invariant set.
bool ParseTimeText(char16_t const* text, DTFormat const* format, uint16_t& hour, uint16_t& minute,
                   uint16_t& second, uint16_t& millisecond);

}  // namespace tqr
