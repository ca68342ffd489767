// UTF-16 text functions the kernel exports to the other deliverables. Each
// runs under the global engine lock. Lengths are code units; -1 means up to
// the terminating zero.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace tqr {

class I_Collator;
class I_Locale;

// Case mapping in place with the locale (null: the thread's system locale);
// the buffer's capacity is the length. Returns the full mapped length.
int zu_strlwr(char16_t* text, int length, I_Locale* locale);
int zu_strupr(char16_t* text, int length, I_Locale* locale);
// Prefix and suffix tests under the collator (null: the thread's system collator).
bool zu_strStartsWith(char16_t const* text, int length, char16_t const* prefix, int prefixLength,
                      I_Collator* collator);
bool zu_strEndsWith(char16_t const* text, int length, char16_t const* suffix, int suffixLength,
                    I_Collator* collator);
// The first occurrence by code units, or null; the collator is not used.
char16_t const* zu_strContains(char16_t const* text, int length, char16_t const* part, int partLength,
                               I_Collator* collator);
// Case-insensitive prefix test with an 8-bit prefix in the default encoding.
bool CaseStartWith(String const& text, char const* prefix, int prefixLength);
// Every converter name that has a name under the given standard (e.g. "MIME", "IANA").
smart_ptr<ArrayOfClasses<String>> GetAvailableEncodings(char const* standard);
void MarkLocalKernelAsSpecialApp(ESpecialApp app);

}  // namespace tqr
