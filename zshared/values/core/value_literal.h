// The literal text of a value, appended to a String: plain text (flags 0),
// typed literals KEYWORD'text' (1), SQL (2) or JSON (4; JSON drops 1 and 2).
// Floating-point numbers are written with round-trip precision, so a dump
// reads back the same number; dates and times are single-quoted in SQL and
// double-quoted in JSON. Arrays and variants nested more than 64 deep throw
// xValueError rather than run out of stack.
#pragma once

#include <cstdint>

namespace tqr {

class I_Value;
class String;

inline constexpr uint16_t kLiteralTyped = 1;
inline constexpr uint16_t kLiteralSql = 2;
inline constexpr uint16_t kLiteralJson = 4;

// `type` selects the form (not the value's own code); the text is appended.
void Value2StringAlg(uint32_t type, const I_Value* value, uint16_t flags, String& out);

}  // namespace tqr
