// Hash-map and hash-set objects keyed by immutable values: keys hash by
// hash_of and are equal when compare_objects_value gives 0.
//
// The data lock guards the table. A key is hashed before the lock is taken
// and compared natively under it; a key that only a full comparison can tell
// (one whose class compares by script code) is compared after the lock is
// released and found again by identity under it, so no script code runs
// while the lock is held. Changes are told to the watchers after the lock.
#pragma once

#include "zshared/quon/collections/immutable_table.h"
#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"

namespace quon::internal {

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
  // Grows the table for n entries; never shrinks.
  void reserve_unsafe(unsigned n) { m_entries.reserve(n); }
  // Adds the entry when the key is absent; a present key keeps its value.
  void set_unsafe(I_Immutable key, Any value);

  Type keys_type() const;
  Type values_type() const;
  // The type of the class of tuples of the key type and the value type.
  Type elements_type() const;
  bool is_empty() const;
  unsigned length() const;
  bool contains(Any const& key) const;
  // The value under the key (an external value loaded), or the default.
  Any get(Any const& key, Any default_value = Any());
  small_vector<Any, 6> keys() const;
  small_vector<Any, 6> values() const;
  // One (key, value) tuple per entry.
  small_vector<Any, 6> toList() const;

  // Refused (false) when frozen, unless the key holds an equal value.
  bool set(Any const& key, Any value);
  bool extend(immutable_map&& entries);
  // The removed value; empty when absent; the frozen Error when the key is
  // there and the map is frozen.
  Any remove(Any const& key);
  bool clear();
  bool swap(object_value_hash_map& other);

  HashMap_Generic copy() const;
  immutable_map copy_pairs_unsafe() const;
  immutable_map copy_and_load_pairs();
  Union<HashMap_Generic, Computed<HashMap_Generic>, Error> deepcopy();
  immutable_map take_items_unsafe();
  void replace_unsafe(immutable_map& entries) noexcept { m_entries.swap(entries); }

 private:
  object_value_hash_map(Any keys, Any values, immutable_map&& entries) noexcept
      : m_keys_type(std::move(keys)), m_values_type(std::move(values)), m_entries(std::move(entries)) {}

  // Takes the lock and finds the key; the lock stays held. `keep` holds the
  // keys compared outside the lock until the caller has released it.
  int64_t locate_locked(uint64_t hash, Any const& key, small_vector<Any, 6>& keep) const;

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

  Type elements_type() const;
  Any const& element_type_unsafe() const noexcept { return m_type; }
  immutable_set const& elements_unsafe() const noexcept { return m_elements; }
  void insert_unsafe(I_Immutable element);
  void reserve_unsafe(unsigned n) { m_elements.reserve(n); }

  bool is_empty() const;
  unsigned length() const;
  bool contains(Any const& item) const;
  // The frozen test is left to the callers of insert, remove, replace and
  // swap.
  bool insert(Any const& item);
  bool remove(Any const& item);
  bool extend(immutable_set&& items);
  bool clear();
  void replace(immutable_set& items);
  void swap(object_value_hash_set& other);

  small_vector<Any, 6> to_list() const;
  HashSet_Generic copy() const;
  immutable_set copy_items() const;
  Union<HashSet_Generic, Computed<HashSet_Generic>, Error> deepcopy();
  immutable_set take_items_unsafe();

 private:
  object_value_hash_set(Any type, immutable_set&& elements) noexcept
      : m_type(std::move(type)), m_elements(std::move(elements)) {}

  int64_t locate_locked(uint64_t hash, Any const& item, small_vector<Any, 6>& keep) const;

  Any m_type;
  immutable_set m_elements;
};

// Whether the value counts as immutable: lists, maps, sets and callables do
// not.
// The value, evaluated or resolved, when it passes the immutability test;
// empty otherwise. Prototypes are not consulted.
Any immutable_form(Any const& value);
bool is_immutable_value(Any const& value);

}  // namespace quon::internal
