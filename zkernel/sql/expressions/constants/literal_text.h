// Number readers for the texts that constants hold: integer literals of SQL
// text, hexadecimal literals and UTF-8 byte strings read as numbers, and the
// TRUE prefix by which a string constant reads as 1. None of them throws: a
// text without digits reads as 0, as it always has for these constants.
#pragma once

#include <cstdint>
#include <string_view>

namespace tqr {

// Leading white space, an optional sign, then decimal digits up to the first
// other character; 0 without digits. A value beyond 64 bits stops at the
// nearest limit rather than wrapping.
int64_t ParseLLongText(std::string_view text);

// Leading white space and an optional "0x" or "0X", then hexadecimal digits up
// to the first other character; 0 without digits. The result has 32 bits; a
// longer number reads as 0xFFFFFFFF.
uint32_t ParseHexULongText(std::string_view text);

// The same digits' number in 64 bits; a longer one reads as 2^64 - 1 and
// sets `beyond`.
uint64_t ParseHexULLongText(std::string_view text, bool* beyond = nullptr);

// The same digits' number as a real, of any length.
double ParseHexRealText(std::string_view text);

// The text begins with the four letters TRUE in any case.
bool StartsWithTrue(std::u16string_view text);

}  // namespace tqr
