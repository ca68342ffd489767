// The kernel's error formatter: turns an error code and its four parameters
// into the message users see. The code's catalogue row gives the text in the
// current language (English where a row has no Russian text), and the text's
// "%S" markers take the parameters in order. A code outside the catalogue
// yields parameter 1 unchanged, or the empty text. It never fails.
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

// `params` holds four zero-terminated UTF-16 texts; null marks an absent one.
String FormatErrorMessageU(uint32_t code, char16_t const* const params[4]);

// Makes FormatErrorMessageU the foundation's error-message hook; the kernel
// start calls it.
void InstallErrorMessageFormatter() noexcept;

}  // namespace tqr
