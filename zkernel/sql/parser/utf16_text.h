// Conversions between the UTF-16 texts that callers hold and the UTF-8 texts
// that the scanner reads. Ill-formed input becomes U+FFFD, which keeps one
// UTF-16 unit per replaced unit so positions stay aligned.
#pragma once

#include <string>
#include <string_view>

namespace tqr::zsql {

void Utf16ToUtf8(std::u16string_view text, std::string& out);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace tqr::zsql
