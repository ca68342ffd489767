#include "zkernel/text/strings/utf8_text.h"

#include <limits>
#include <memory>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

String toString(std::string const& text) {
  // The converter counts bytes in an int; a longer text would be cut short.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
  StToUTF16 converted(text.data(), static_cast<int>(text.size()), GetConverter_UTF8());
  return String(converted.c_str(), converted.length());
}

String* toNewString(std::string const& text) {
  return std::make_unique<String>(toString(text)).release();
}

}  // namespace tqr
