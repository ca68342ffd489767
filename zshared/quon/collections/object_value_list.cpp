#include "zshared/quon/collections/object_value_list.h"

#include <new>

namespace quon::internal {

object_value_list::~object_value_list() {
  m_items.clear();
  m_type = Any();
}

unsigned object_value_list::length() const {
  data_lock_guard guard(data_spinlock());
  return m_items.size();
}

Any object_value_list::at(unsigned index) const {
  data_lock_guard guard(data_spinlock());
  return index < m_items.size() ? m_items[index] : Any();
}

bool object_value_list::append(Any item) {
  if (is_frozen()) return false;
  data_lock_guard guard(data_spinlock());
  m_items.push_back(std::move(item));
  return true;
}

object_value_list::items_t object_value_list::snapshot() const {
  data_lock_guard guard(data_spinlock());
  return m_items;
}

object_value_tuple::object_value_tuple(unsigned count) noexcept
    : m_count(count),
      m_items(reinterpret_cast<Any*>(reinterpret_cast<char*>(this) + sizeof(object_value_tuple))) {
  for (unsigned i = 0; i < count; ++i) ::new (m_items + i) Any();
}

object_value_tuple::object_value_tuple(small_vector<Any, 6>&& items) noexcept
    : object_value_tuple(items.size()) {
  for (unsigned i = 0; i < m_count; ++i) m_items[i] = std::move(items[i]);
  small_vector<Any, 6> released(std::move(items));  // leaves the vector empty, storage freed
}

object_value_tuple::object_value_tuple(Type&& type, small_vector<Any, 6>&& items) noexcept
    : object_value_tuple(std::move(items)) {
  m_type = std::move(type);
}

object_value_tuple::~object_value_tuple() {
  for (unsigned i = 0; i < m_count; ++i) m_items[i].~Any();
  m_type = Any();
}

object_value_tuple* object_value_tuple::create(small_vector<Any, 6>&& items, Type type) noexcept {
  void* block = object_value::allocate(sizeof(object_value_tuple) + sizeof(Any) * items.size());
  if (!block) return nullptr;
  if (type.empty()) return ::new (block) object_value_tuple(std::move(items));
  return ::new (block) object_value_tuple(std::move(type), std::move(items));
}

object_value_list* object_value_list::create(Any type, items_t&& items) noexcept {
  return new object_value_list(std::move(type), std::move(items));
}

}  // namespace quon::internal
