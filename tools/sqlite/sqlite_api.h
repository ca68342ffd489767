// The SQLCipher C interface with its key operations, which the library's
// header declares only when asked for.
#pragma once

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

// Text in UTF-8 and back.
std::string Utf8Of(const String& text);
String StringOfUtf8(const char* text, size_t length);
String StringOfUtf8(const std::string& text);

// An xSqliteError with UTF-8 parameters; an empty second one is left out.
[[noreturn]] void ThrowSqliteError(uint32_t code, const std::string& first, const std::string& second = {});

}  // namespace tqr::zsql
