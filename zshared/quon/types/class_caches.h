// The member caches of a class object: direct pointers to the implementations
// of well-known methods, copies of well-known property getters, and the
// per-slot field data (the items slot and the fields' declared types).
//
// Each cache has an object-protocol group (the special methods and
// properties) and an interface group. A class that resolves its methods
// (__method__) or its class (__class__) dynamically keeps the interface group
// empty, so that the dynamic resolution is never bypassed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/spinlock.h"
#include "zshared/quon/members/meta_key.h"

namespace quon::internal {

enum class raw_method : uint8_t {
  ANNOTATION_VALUE,
  APPEND,
  APPEND_AT,
  AT,
  AT_OR,
  CALL,
  CLEAR,
  CLONE,
  COMPARE,
  CONTAINS,
  COUNT,
  DEEP_CLONE,
  EXTEND,
  FIELD_VALUE,
  FREEZE,
  GET,
  HAS_ANNOTATION,
  INDEX_OF,
  INIT,
  INSERT,
  INSERT_METHOD,
  INSERT_PROPERTY,
  IS_SAME,
  LAST_INDEX_OF,
  LOAD_FIELD,
  LOAD_OBJECT,
  LOADED_OBJECT,
  METHOD,
  NEXT,
  NOTIFY_WATCHERS,
  OWN_METHOD,
  OWN_METHODS,
  OWN_PROPERTIES,
  OWN_PROPERTY,
  POP,
  PROPERTY,
  PROPERTY_VALUE,
  PROTOTYPE,
  REMOVE,
  REMOVE_ALL,
  REMOVE_ANNOTATION,
  REMOVE_AT,
  REMOVE_IF,
  REMOVE_METHOD,
  REMOVE_ONE,
  REMOVE_PROPERTY,
  SET,
  SET_ANNOTATION,
  SET_FIELD_VALUE,
  SET_PROPERTY_VALUE,
  SET_PROTOTYPE,
  SWAP_ITEMS_AT,
  TO_STRING,
  TRY_CONVERT_TO,
  TRY_FROM,
};
inline constexpr std::size_t raw_method_count = 55;

enum class raw_property : uint8_t {
  ANNOTATIONS,
  CLASS,
  ELEMENTS_TYPE,
  HASH,
  HAS_VARIADIC_PARAMETERS,
  IS_INDEPENDENT,
  IS_EMPTY,
  LEN,
  NAME,
  PARAMETER_COUNT,
  REQUIRED_PARAMETER_COUNT,
  RESULT_TYPE,
};
inline constexpr std::size_t raw_property_count = 12;

// The method key of a cache entry ("append", "__init__", ...).
meta_method_untyped raw_method_key(raw_method which);
meta_property_untyped raw_property_key(raw_property which);
bool is_protocol_method(raw_method which) noexcept;
bool is_protocol_property(raw_property which) noexcept;

// Pointers into the nodes of the class's method table; null when the class
// has no implementation of that name.
struct methods_raw_t {
  std::array<I_Callable_Generic const*, raw_method_count> entries{};
  I_Callable_Generic const* operator[](raw_method which) const noexcept {
    return entries[std::size_t(which)];
  }
};

// Copies of property getters; an empty handle when the class has none.
struct properties_raw_t {
  std::array<I_Callable_Generic, raw_property_count> getters;
  I_Callable_Generic const& operator[](raw_property which) const noexcept {
    return getters[std::size_t(which)];
  }
};

// The slot of the list-items field "_items" (-1 without one) and each slot's
// declared type, resolved lazily under its own lock.
struct fields_raw_t {
  fields_raw_t() = default;
  // A copy takes the types under the source's lock and has a lock of its own.
  fields_raw_t(fields_raw_t const& other) : items_slot(other.items_slot) {
    data_lock_guard guard(other.fields_types_lock);
    fields_types = other.fields_types;
  }
  fields_raw_t& operator=(fields_raw_t const&) = delete;

  int items_slot = -1;
  alignas(object_alignment) mutable spinlock fields_types_lock;
  // Resolved entries replace their declared types, also through a const
  // class.
  mutable std::vector<Any> fields_types;
};

}  // namespace quon::internal
