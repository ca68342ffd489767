#include "tools/sqlite/sqlite_api.h"

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {

std::string Utf8Of(const String& text) {
  const char* utf8 = text.getBufferUtf8();
  return utf8 ? std::string(utf8) : std::string();
}

String StringOfUtf8(const char* text, size_t length) {
  if (!text || length == 0) return String("");
  return String(text, static_cast<int>(length), GetConverter_UTF8());
}

String StringOfUtf8(const std::string& text) {
  return StringOfUtf8(text.data(), text.size());
}

void ThrowSqliteError(uint32_t code, const std::string& first, const std::string& second) {
  const String one = StringOfUtf8(first);
  const String two = StringOfUtf8(second);
  throw xSqliteError(code, one.c_str(), second.empty() ? nullptr : two.c_str());
}

}  // namespace tqr::zsql
