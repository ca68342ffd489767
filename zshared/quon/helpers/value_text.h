// The text forms of values. The display style shows what a value is
// (strings quoted, byte arrays as b'...', collections with their class
// name); the plain style writes the content only. Containers that hold
// themselves are written once; their inner appearance writes "...".
#pragma once

#include <span>

#include "zshared/quon/core/any.h"
#include "zshared/quon/text/string_builder.h"

namespace quon::internal {

void write_value_text(string_builder& out, bool display_style, Any value);
// The plain texts of the values, one after another.
String plain_text_of(std::span<Any const> values);
// Bytes 0x20 to 0x7F as they are, any other as \xHH.
String escape_bytes_text(Any const& bytes);

}  // namespace quon::internal
