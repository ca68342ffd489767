#include "zkernel/text/strings/utf8_text.h"

#include <limits>
#include <memory>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

String toString(std::string const& text) {
  // The converter counts bytes in an int; a longer text would be cut short.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
  // Converted straight into the string: a conversion buffer beside it would
  // hold a long text's units twice.
  return String(text.data(), static_cast<int>(text.size()), GetConverter_UTF8());
}

String* toNewString(std::string const& text) {
  return std::make_unique<String>(toString(text)).release();
}

}  // namespace tqr
