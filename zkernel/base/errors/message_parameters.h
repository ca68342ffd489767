// Filling of message parameters: each "%S" marker of a text takes the next of
// four parameters in order. A marker whose parameter is null, and every marker
// after the fourth, stays "%S"; a "%" not followed by "S" is plain text; the
// parameters' own characters are never scanned for markers.
#pragma once

#include <string>
#include <string_view>

#include "zshared/foundation/strings/string.h"

namespace tqr {

// Appends `text` to `out` with its markers filled from `params` (four entries).
void AppendWithMessageParameters(std::u16string& out, std::u16string_view text,
                                 char16_t const* const params[4]);

// The zero-terminated `text` with its markers filled; a null text gives the
// empty string.
String SubstituteMessageParameters(char16_t const* text, char16_t const* param1, char16_t const* param2,
                                   char16_t const* param3, char16_t const* param4);

}  // namespace tqr
