// The UTF-8 bytes of a UTF-16 text, as the hashes see a String: every code
// unit counts, an unpaired surrogate becomes U+FFFD.
#pragma once

#include <string>

namespace tqr {

std::string Utf16ToUtf8Bytes(const char16_t* text, size_t length);

}  // namespace tqr
