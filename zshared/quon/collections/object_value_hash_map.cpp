#include "zshared/quon/collections/object_value_hash_map.h"

#include <cmath>

namespace quon::internal {

namespace {
template <class Table>
void reserve_table(Table& table, unsigned n) {
  std::size_t need =
      static_cast<std::size_t>(std::ceil(std::max<std::size_t>(n, table.size()) / table.max_load_factor()));
  if (need > table.bucket_count()) table.rehash(need);
}
}  // namespace

object_value_hash_map::~object_value_hash_map() {
  m_entries.clear();
  m_values_type = Any();
  m_keys_type = Any();
}

object_value_hash_map* object_value_hash_map::create(Any keys, Any values, immutable_map&& entries) noexcept {
  return new object_value_hash_map(std::move(keys), std::move(values), std::move(entries));
}

object_value_hash_set* object_value_hash_set::create(Any type, immutable_set&& elements) noexcept {
  return new object_value_hash_set(std::move(type), std::move(elements));
}

void object_value_hash_map::reserve_unsafe(unsigned n) {
  reserve_table(m_entries, n);
}

void object_value_hash_map::set_unsafe(I_Immutable key, Any value) {
  m_entries.try_emplace(std::move(key), std::move(value));
}

unsigned object_value_hash_map::length() const {
  data_lock_guard guard(data_spinlock());
  return static_cast<unsigned>(m_entries.size());
}

Any object_value_hash_map::get(Any const& key) const {
  I_Immutable k(key);
  data_lock_guard guard(data_spinlock());
  auto it = m_entries.find(k);
  return it == m_entries.end() ? Any() : it->second;
}

object_value_hash_set::~object_value_hash_set() {
  m_elements.clear();
  m_type = Any();
}

void object_value_hash_set::insert_unsafe(I_Immutable element) {
  m_elements.insert(std::move(element));
}

void object_value_hash_set::reserve_unsafe(unsigned n) {
  reserve_table(m_elements, n);
}

}  // namespace quon::internal
