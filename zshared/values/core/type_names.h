// Names of type codes: the display names, the script names, the literal
// keywords, and the SQLite affinity of a declared column type. None throws.
#pragma once

#include <cstdint>
#include <string>

namespace tqr {

class String;

// Display name ("Unsigned Long"); a code without one gives its decimal digits.
String TypeCode2String(uint32_t code, const char* locale = nullptr);
// Inverse of TypeCode2String, exact and case-sensitive; 0xFFFFFFFF when unknown.
uint32_t String2TypeCode(const char16_t* name, const char* locale = nullptr);
// Literal keyword ("ULONG"); null for codes without one.
const char* GetInternalTypeCodeString(uint32_t code);
// The literal keyword, or the code's decimal digits for a code without one:
// a type named in a message.
std::string TypeKeywordOrCode(uint32_t code);
// Script name ("ULong"); empty for codes outside the table.
String Type2String(uint32_t code);
// Inverse of Type2String, ignoring case; 0 (Empty) when unknown.
uint32_t String2Type(const String& name);
// "integer", "text", "blob", "real" or "numeric"; process-wide constants.
const String& GetSqliteAffinityTypeByName(const char* declaredType);

}  // namespace tqr
