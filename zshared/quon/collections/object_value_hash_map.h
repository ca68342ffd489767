// Hash-map and hash-set objects keyed by immutable values: keys hash by
// hash_of and are equal when compare_objects_value gives 0.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"

namespace quon::internal {

using immutable_map = std::unordered_map<I_Immutable, Any>;
using immutable_set = std::unordered_set<I_Immutable>;

class object_value_hash_map : public object_value {
 public:
  object_value_hash_map() = default;
  explicit object_value_hash_map(immutable_map&& entries) noexcept : m_entries(std::move(entries)) {}
  object_value_hash_map(Type keys, Type values) noexcept
      : m_keys_type(std::move(keys)), m_values_type(std::move(values)) {}
  object_value_hash_map(Type keys, Type values, immutable_map&& entries) noexcept
      : m_keys_type(std::move(keys)), m_values_type(std::move(values)), m_entries(std::move(entries)) {}
  ~object_value_hash_map() override;

  // A map whose key and value types are given as plain handles.
  static object_value_hash_map* create(Any keys, Any values, immutable_map&& entries) noexcept;
  ObjectType type() const noexcept override { return ObjectType::HASH_MAP; }

  Any const& keys_type_unsafe() const noexcept { return m_keys_type; }
  Any const& values_type_unsafe() const noexcept { return m_values_type; }
  immutable_map const& entries_unsafe() const noexcept { return m_entries; }
  // Grows the buckets for n entries; never shrinks.
  void reserve_unsafe(unsigned n);
  // Adds the entry when the key is absent; a present key keeps its value.
  void set_unsafe(I_Immutable key, Any value);

  unsigned length() const;
  Any get(Any const& key) const;  // empty when absent

 private:
  object_value_hash_map(Any keys, Any values, immutable_map&& entries) noexcept
      : m_keys_type(std::move(keys)), m_values_type(std::move(values)), m_entries(std::move(entries)) {}

  Any m_keys_type;
  Any m_values_type;
  immutable_map m_entries;
};

class object_value_hash_set : public object_value {
 public:
  explicit object_value_hash_set(Type type) noexcept : m_type(std::move(type)) {}
  object_value_hash_set(Type type, immutable_set&& elements) noexcept
      : m_type(std::move(type)), m_elements(std::move(elements)) {}
  ~object_value_hash_set() override;
  ObjectType type() const noexcept override { return ObjectType::HASH_SET; }

  // A set whose element type is given as a plain handle.
  static object_value_hash_set* create(Any type, immutable_set&& elements) noexcept;

  Type elements_type() const { return Type(m_type); }
  immutable_set const& elements_unsafe() const noexcept { return m_elements; }
  void insert_unsafe(I_Immutable element);
  void reserve_unsafe(unsigned n);

 private:
  object_value_hash_set(Any type, immutable_set&& elements) noexcept
      : m_type(std::move(type)), m_elements(std::move(elements)) {}

  Any m_type;
  immutable_set m_elements;
};

}  // namespace quon::internal
