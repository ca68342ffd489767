// Shared text-out rules of the value classes: a value formats its full text
// into a small 8-bit buffer, and these helpers cut it to the caller's limit
// and hand it out as a String or into a caller's buffer.
#pragma once

#include <cstddef>

namespace tqr {

class String;

// limit 0: empty; 0 < limit < length: the first limit characters; else all.
String ValueTextToString(const char* text, int length, int limit);

// Null buffer: null. max <= 0: the buffer untouched. Otherwise at most max
// characters and a terminator; returns the address of the terminator.
char* ValueTextToBuffer(const char* text, int length, char* buffer, int max);
char16_t* ValueTextToBuffer(const char* text, int length, char16_t* buffer, int max);

// Copies at most maxUnits code units of UTF-16 text (to its terminator, or to
// end when end is not null) into out as 8-bit text, zero-terminated. Units
// outside 7-bit ASCII become '?' (no reader accepts them). out must hold
// maxUnits + 1 bytes. Returns the number of characters written.
size_t NarrowValueText(const char16_t* text, const char16_t* end, size_t maxUnits, char* out);

}  // namespace tqr
