// List and tuple objects. A list keeps up to six items in place; a tuple keeps
// its items inline behind the object in the same allocation.
#pragma once

#include <initializer_list>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/small_vector.h"

namespace quon::internal {

class object_value_list : public object_value {
 public:
  using items_t = small_vector<Any, 6>;

  object_value_list() noexcept = default;
  explicit object_value_list(items_t&& items) noexcept : m_items(std::move(items)) {}
  object_value_list(std::initializer_list<Any> items) : m_items(items) {}
  explicit object_value_list(Type type) noexcept : m_type(std::move(type)) {}
  object_value_list(Type type, items_t&& items) noexcept
      : m_type(std::move(type)), m_items(std::move(items)) {}
  ~object_value_list() override;

  // A list whose element type is given as a plain handle.
  static object_value_list* create(Any type, items_t&& items) noexcept;
  ObjectType type() const noexcept override { return ObjectType::LIST; }

  Any const& element_type_unsafe() const noexcept { return m_type; }
  items_t& items_unsafe() noexcept { return m_items; }
  items_t const& items_unsafe() const noexcept { return m_items; }
  void reserve_unsafe(unsigned n) { m_items.reserve(n); }

  unsigned length() const;
  Any at(unsigned index) const;  // empty when out of range
  // Refused (false) when the list is frozen.
  bool append(Any item);
  // Copies of the items in order, taken under the lock.
  items_t snapshot() const;

 private:
  explicit object_value_list(Any type) noexcept : m_type(std::move(type)) {}
  object_value_list(Any type, items_t&& items) noexcept
      : m_type(std::move(type)), m_items(std::move(items)) {}

  Any m_type;
  items_t m_items;
};

class object_value_tuple : public object_value {
 public:
  ~object_value_tuple() override;
  ObjectType type() const noexcept override { return ObjectType::TUPLE; }

  // A tuple taking over the items; null on exhausted memory.
  static object_value_tuple* create(small_vector<Any, 6>&& items, Type type = Type()) noexcept;
  unsigned length() const noexcept { return m_count; }
  bool is_empty() const noexcept { return m_count == 0; }
  Any const* items() const noexcept { return m_items; }
  Any const& type_unsafe() const noexcept { return m_type; }

 protected:
  // Empty slots, filled by the caller before the tuple is shared.
  explicit object_value_tuple(unsigned count) noexcept;
  explicit object_value_tuple(small_vector<Any, 6>&& items) noexcept;
  object_value_tuple(Type&& type, small_vector<Any, 6>&& items) noexcept;

 private:
  Any m_type;
  unsigned m_count;
  Any* m_items;
};

}  // namespace quon::internal
