#include "zshared/quon/text/object_value_byte_array.h"

#include <cstring>
#include <new>

namespace quon::internal {

object_value_byte_array* object_value_byte_array::create(char const* data, uint32_t length) noexcept {
  std::size_t header = sizeof(object_value_byte_array_with_null);
  void* block = object_value::allocate(header + std::size_t(length) + 1);
  if (!block) return nullptr;
  char* bytes = static_cast<char*>(block) + header;
  if (data && length) std::memcpy(bytes, data, length);
  bytes[length] = 0;
  return ::new (block) object_value_byte_array_with_null(bytes, length);
}

object_value_byte_array_slice::object_value_byte_array_slice(object_value const* keeper, bool weak_keeper,
                                                             char const* data, uint32_t length,
                                                             bool null_terminated) noexcept
    : object_value_byte_array(data, length),
      m_keeper(keeper),
      m_weak_keeper(weak_keeper),
      m_null_terminated(null_terminated) {
  if (!m_keeper) return;
  if (m_weak_keeper)
    m_keeper->add_weak();
  else
    m_keeper->add_strong();
}

object_value_byte_array_slice::~object_value_byte_array_slice() {
  if (!m_keeper) return;
  if (m_weak_keeper)
    release_weak_of(m_keeper);
  else
    m_keeper->release_strong();
}

}  // namespace quon::internal
