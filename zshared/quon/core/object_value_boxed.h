// Base of the objects that wrap a native value; the boxed types add their own
// operations after the header's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zshared/quon/core/object_value.h"
#include "zshared/quon/core/small_vector.h"

namespace quon::internal {

class object_value_boxed_base : public object_value {
 public:
  object_value_boxed_base() noexcept = default;
  ObjectType type() const noexcept override { return ObjectType::BOXED; }
  void on_release_last_strong() override { destroy_and_release(); }
  // The native value's truth, when it has one.
  virtual std::optional<bool> to_boolean() const { return std::nullopt; }
  // Whether the native value is empty, when it is a container.
  virtual std::optional<bool> is_empty() const { return std::nullopt; }
  virtual std::optional<int64_t> to_integer() const { return std::nullopt; }
  virtual std::optional<double> to_float() const { return std::nullopt; }
  virtual std::optional<std::string> to_string() const { return std::nullopt; }
  // The native type's name as the platform's type information gives it,
  // demangled; valid for the life of the process.
  virtual char const* type_name() const noexcept = 0;
  // Whether the box holds a constant value, whose class is kept apart.
  virtual bool is_const() const noexcept { return false; }
  // Same native type and equal values.
  virtual bool equals(object_value_boxed_base const& other) const = 0;
  // -1, 0, 1, or 2 when the values have no order.
  virtual int compare(object_value_boxed_base const& other) const = 0;
  // Exchange or copy the values of two boxes of one type; false when the
  // other box is of another type or the type cannot be exchanged so.
  virtual bool swap_with(object_value_boxed_base& other) = 0;
  virtual bool assign_from(object_value_boxed_base const& other) = 0;
  // A new box holding a copy, or null when the type cannot be copied.
  virtual object_value_boxed_base* clone_box() const = 0;
  virtual void* raw_pointer() noexcept = 0;
  // The script class of the native type.
  virtual Any value_class() const = 0;
  // The size of the native value in bytes.
  virtual uint32_t size_of_value() const noexcept = 0;

  // The points where a native container type plugs in its items; a box of
  // any other type holds none, answers lookups with their defaults and
  // refuses every change with "Not supported.". The casts to the
  // collection interfaces accept a box only as far as these kinds say.
  virtual bool is_map() const noexcept { return false; }
  virtual bool is_mutable() const noexcept { return false; }
  virtual bool is_sequence() const noexcept { return false; }
  virtual bool is_set() const noexcept { return false; }
  virtual bool contains(Any const& value) const;
  // The items' type, or nothing when the value is no collection.
  virtual Any elements_type() const;
  // An iterator over the items (one that yields nothing by default).
  virtual Any iter() const;
  virtual Any get(Any const& key, Any const& def) const;
  // New lists of a map's keys and values (empty by default).
  virtual Any keys() const;
  virtual Any values() const;
  // The changes answer None or an Error (Boolean for the removals and the
  // insertion that tell whether something changed, the item for pop).
  virtual Any clear();
  virtual Any append(Any const& value);
  virtual Any append_at(int index, Any const& value);
  virtual Any set_at(int index, Any const& value);
  virtual Any pop(int index);
  virtual Any remove_at(int index, int count);
  virtual Any remove_one(Any const& value);
  virtual Any set(Any const& key, Any const& value);
  virtual Any remove(Any const& key);
  virtual Any insert(Any const& value);
  virtual Any remove_value(Any const& value);
  // The item at the index; nothing when there is none (the default, when
  // given, is the caller's to apply).
  virtual Any at(int index, Any const* def) const;
  virtual std::optional<uint32_t> length() const { return std::nullopt; }

 protected:
  // For the container operations of a native type: a new list of the
  // element type holding the values.
  static Any make_list(Any const& element_type, small_vector<Any, 6>&& values);
  // For the iterators of a native type: a new generator of the element type
  // whose items come from `function`; throws the Error of a refused
  // instantiation of the generator class.
  static Any make_generator(Any const& element_type, Any function);
};

// One iterator for the whole process that yields nothing, made on first
// use.
Any const& empty_iterator();

}  // namespace quon::internal
