// Conversions between the UTF-16 texts that callers hold and the UTF-8 texts
// that the scanner reads. Ill-formed input becomes U+FFFD, which keeps one
// UTF-16 unit per replaced unit so positions stay aligned.
#pragma once

#include <string>
#include <string_view>

#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

void Utf16ToUtf8(std::u16string_view text, std::string& out);
std::u16string Utf8ToUtf16(std::string_view text);
// The text as a String, as Utf8ToUtf16 reads it. Names and keywords are
// nearly always ASCII, which is widened straight into the String.
String Utf8ToString(std::string_view text);

}  // namespace tqr::zsql
