// A backslash before every apostrophe and every backslash, for SQL-like text.
#pragma once

namespace tqr {

// dst needs room for twice the source length plus one; returns the units
// written without the terminator. The third argument is not used.
unsigned EscapeStringU(char16_t* dst, const char16_t* src, unsigned unused);
unsigned EscapeStringA(char* dst, const char* src, unsigned unused);

// A new array (release with delete[]) of the escaped text; a length of 0
// means the zero-terminated length; null for a null source.
char16_t* EscapeStringU(const char16_t* src, unsigned length);
char* EscapeStringA(const char* src, unsigned length);

}  // namespace tqr
