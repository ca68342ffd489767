// Texts that the parser and the extension interfaces hold as UTF-8 bytes in a
// std::string, turned into the kernel's UTF-16 String. The whole byte length
// is converted, embedded zero bytes included.
#pragma once

#include <string>

#include "zshared/foundation/strings/string.h"

namespace tqr {

// A byte sequence that is no UTF-8 becomes U+FFFD; an error of the converter
// itself is thrown.
String toString(std::string const& text);

// As toString, on the heap; the caller deletes the result. Nothing is
// allocated when the conversion throws.
String* toNewString(std::string const& text);

}  // namespace tqr
