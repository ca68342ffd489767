// The record a class keeps for each of its fields. The type cell holds what
// the definition gave (a type, the text of a type, or a callable yielding a
// type) until first asked, then the resolved type; it has its own lock on a
// cache line of its own.
#pragma once

#include <unordered_map>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/meta_key.h"

namespace quon::internal {

class object_value_class;

struct string_key_hash {
  std::size_t operator()(String const& s) const;
};
struct string_key_equal {
  bool operator()(String const& a, String const& b) const;
};
using annotation_map = std::unordered_map<String, Any, string_key_hash, string_key_equal>;

// The type that a field's declared type stands for: a type as it is, a type
// text parsed, a callable called without arguments; empty when the
// declaration yields no type.
Any resolve_type_spec(Any const& spec);

class field_info {
 public:
  explicit field_info(meta_field_untyped field_key) noexcept : key(field_key) {}
  field_info(field_info const& other);
  field_info(field_info&& other) noexcept;
  field_info& operator=(field_info const& other);
  field_info& operator=(field_info&& other) noexcept;
  ~field_info();
  void swap(field_info& other) noexcept;

  // The resolved type, stored back into the cell; None (empty) when the cell
  // holds nothing that yields a type.
  Union<Type, None> type() const;
  void set_type_spec(Any spec);
  Any type_spec() const;

  annotation_map annotations;
  String doc{Any()};
  Any initial_value;
  Any initializer;
  meta_field_untyped key;
  object_value_class* defining_class = nullptr;

 private:
  alignas(object_alignment) mutable spinlock m_type_lock;
  mutable Any m_type;
};

}  // namespace quon::internal
