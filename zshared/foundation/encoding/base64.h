// Base64 (RFC 4648 alphabet, "=" padding) of byte data. With line breaks a
// CR LF follows every 76th character of output, padding included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tqr {

class String;

String DataToBase64(const char* data, uint32_t length, bool lineBreaks);
std::string DataToBase64AsStdString(const char* data, uint32_t length, bool lineBreaks);

// Decodes Base64 text; CR and LF are skipped, padding is optional only at the
// very end. Any other character outside the alphabet, a misplaced "=", a lone
// final character or nonzero unused bits throw xArgumentError.
std::string DataFromBase64AsStdString(std::string_view text);

// The decoded bytes, each as one UTF-16 code unit of its value (0 to 255).
String DataFromBase64(const String& text);

}  // namespace tqr
