// List and tuple objects. A list keeps up to six items in place and guards
// them with its data lock; a tuple keeps a fixed number of items inline
// behind the object in the same allocation.
//
// Changing operations tell the watchers through a snapshot taken under the
// lock and delivered after it. No operation holds the lock while script code
// runs (a watcher, a loading external item, a full comparison, a predicate, a
// clone). Operations named _unsafe skip the frozen test and the watchers.
#pragma once

#include <initializer_list>
#include <vector>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/small_vector.h"

namespace quon::internal {

class object_value_list : public object_value {
 public:
  using items_t = small_vector<Any, 6>;
  using none_result = Union<None, Computed<None>, Error>;

  object_value_list() noexcept = default;
  explicit object_value_list(items_t&& items) noexcept : m_items(std::move(items)) {}
  object_value_list(std::initializer_list<Any> items) : m_items(items) {}
  explicit object_value_list(Type type) noexcept : m_type(std::move(type)) {}
  object_value_list(Type type, items_t&& items) noexcept
      : m_type(std::move(type)), m_items(std::move(items)) {}
  ~object_value_list() override;

  // A list whose element type is given as a plain handle (none for untyped).
  static object_value_list* create(Any type, items_t&& items) noexcept;
  ObjectType type() const noexcept override { return ObjectType::LIST; }

  Any const& element_type_unsafe() const noexcept { return m_type; }
  items_t& items_unsafe() noexcept { return m_items; }
  items_t const& items_unsafe() const noexcept { return m_items; }
  void reserve_unsafe(unsigned n) { m_items.reserve(n); }

  // The element type, or Any for an untyped list.
  Type elements_type() const;
  bool is_empty() const;
  unsigned length() const;

  // Inline for the common case: no watchers and room in the items.
  bool append(Any value) {
    if (is_frozen()) return false;
    lock_data();
    bool done = !has_watchers() && m_items.try_push_back(std::move(value));
    unlock_data();
    return done || append_slow(std::move(value));
  }
  bool append_at(int index, Any value);
  bool extend(items_t&& items);
  Any at(int index);
  Any at_or(int index, Any default_value);
  int index_of(Any const& value, int from = 0);
  int last_index_of(Any const& value, int from = -1);
  none_result set(int index, Any value);
  none_result swap_items_at(int first, int second);
  Any pop(int index = -1);
  items_t pop_at(int index, unsigned count);
  none_result remove_at(int index, unsigned count = 1);
  bool remove_one(Any const& value);
  bool remove_raw(Any const& value);
  unsigned remove_all(Any const& value);
  Union<Integer, Computed<Integer>, Error> remove_if(I_Callable<Boolean> const& predicate);
  bool shrink(unsigned length);
  bool clear();
  bool reverse();
  bool swap(object_value_list& other);

  List_Generic sliced(int from);
  List_Generic sliced(int from, int to);
  List_Generic copy() const;
  Union<List_Generic, Computed<List_Generic>, Error> deepcopy();

  items_t copy_and_load_items();
  std::vector<Any> copy_and_load_items_std_vector();
  items_t copy_items_unsafe() const;
  items_t take_items_unsafe();
  items_t take_and_load_items_unsafe();
  void replace_unsafe(items_t& items) noexcept { m_items.swap(items); }

 private:
  // Appends growing the items, or telling the watchers.
  bool append_slow(Any value);

  explicit object_value_list(Any type) noexcept : m_type(std::move(type)) {}
  object_value_list(Any type, items_t&& items) noexcept
      : m_type(std::move(type)), m_items(std::move(items)) {}

  // Loads the external items of `items` and writes the loaded values back
  // where the list still holds the same external item at the same index.
  void load_external(items_t& items, unsigned first_index);
  List_Generic slice_locked(unsigned from, unsigned to) const;

  Any m_type;
  items_t m_items;
};

class object_value_tuple : public object_value {
 public:
  using items_t = small_vector<Any, 6>;
  using none_result = Union<None, Computed<None>, Error>;

  ~object_value_tuple() override;
  ObjectType type() const noexcept override { return ObjectType::TUPLE; }

  // A tuple taking over the items; null on exhausted memory.
  static object_value_tuple* create(items_t&& items, Type type = Type()) noexcept;
  unsigned length() const noexcept { return m_count; }
  bool is_empty() const noexcept { return m_count == 0; }
  // The slots themselves; the tuple's lock guards them while it is shared.
  Any const* items() const noexcept { return m_items; }
  Any* items_unsafe() noexcept { return m_items; }
  Any const& type_unsafe() const noexcept { return m_type; }

  // The declared element type, or the union of the item classes computed by
  // the first call and kept.
  Type elements_type();
  Any at(int index);
  Any at_or(int index, Any default_value);
  none_result set(int index, Any value);
  none_result swap(object_value_tuple& other);
  Tuple_Generic sliced(int start);
  Tuple_Generic sliced(int start, int end);
  Tuple_Generic copy() const;
  Union<Tuple_Generic, Computed<Tuple_Generic>, Error> deepcopy();
  items_t copy_items_unsafe() const;
  items_t copy_and_load_items();
  items_t take_items_unsafe();

 protected:
  // Empty slots, filled by the caller before the tuple is shared.
  explicit object_value_tuple(unsigned count) noexcept;
  explicit object_value_tuple(items_t&& items) noexcept;
  object_value_tuple(Type&& type, items_t&& items) noexcept;
  object_value_tuple(unsigned count, Type&& type) noexcept;

 private:
  Tuple_Generic slice_locked(unsigned from, unsigned to) const;

  Any m_type;
  unsigned m_count;
  Any* m_items;
};

// A variadic pack: the arguments that follow a function's fixed parameters,
// with the item type of the parameter.
class object_value_ellipsis : public object_value_tuple {
 public:
  ~object_value_ellipsis() override;
  // A pack of `count` empty slots, filled in order by its maker.
  static object_value_ellipsis* create(Type&& type, unsigned count) noexcept;

 private:
  object_value_ellipsis(unsigned count, Type&& type) noexcept;
};

// Error messages shared by the sequence kinds.
Error index_out_of_range(int64_t index);

// Whether a value can be deep-copied, and its deep copy (an Error when it
// cannot be copied); nested containers are copied while they are not
// already being copied on this thread.
bool is_cloneable(Any const& value);
Any deep_clone(Any const& value);

}  // namespace quon::internal
