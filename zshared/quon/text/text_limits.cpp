#include "zshared/quon/text/text_limits.h"

#include "zshared/quon/errors/error.h"
#include "zshared/quon/text/utf.h"

namespace quon::internal {

std::size_t checked_length(uint64_t length) {
  if (length > k_max_text_length)
    throw Error(String("The result is too long: {} units.").arg(static_cast<unsigned long long>(length)));
  return static_cast<std::size_t>(length);
}

bool valid_utf8(std::string_view bytes) noexcept {
  return utf::is_valid_utf8(bytes.data(), bytes.size());
}

}  // namespace quon::internal
