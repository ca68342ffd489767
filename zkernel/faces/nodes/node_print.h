// The line writers that every node's Print uses. Each writes the stream's
// indentation, its text and a line feed.
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_OStream;

// Nothing at all for an empty text.
void PrintNodeText(I_OStream& stream, String const& text);
void PrintNodeText(I_OStream& stream, char const* text);
// "name = number".
void PrintNodeValue(I_OStream& stream, int64_t number, char const* name);
// The same, and nothing when the number is 0.
void PrintNodeValueIfSet(I_OStream& stream, int64_t number, char const* name);

}  // namespace tqr
