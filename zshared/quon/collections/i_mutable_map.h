// The mutable map interface, "I_MutableMap<K, V>": a map whose pairs are
// stored, removed and cleared, and that merges another map. A hash map
// tests the key (immutable, of the key type) and the value (of the value
// type) before anything is stored, then refuses a frozen map; `extend`
// tests every pair before it merges any. A class need give only `set`,
// `remove` and `clear` besides the read members: `extend` stores pair by
// pair through its `set`.
#pragma once

#include "zshared/quon/collections/i_map.h"

namespace quon {

class I_MutableMap_Generic : public I_Map_Generic {
 public:
  QUON_DERIVED_HANDLE(I_MutableMap_Generic, I_Map_Generic())
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& clear_key();
  static meta_method_untyped const& extend_key();
  static meta_method_untyped const& remove_key();
  static meta_method_untyped const& set_key();
  using none_result = Union<None, Computed<None>, Error>;

  none_result set(Any const& key, Any const& value) const;
  // `set` without the type tests, for native callers whose types already
  // hold; the key must still be immutable.
  none_result setChecked(Any const& key, Any const& value) const;
  none_result extend(I_Map_Generic const& other) const;
  // The value that was stored, or none.
  any_result remove(Any const& key) const;
  none_result clear() const;

  static Union<I_MutableMap_Generic, None> cast(Any const& value);
  static Generic<I_MutableMap_Generic> const& getClass();
  static Type const& getType();
  static Class_Generic genericInstance(Type const& keys_type, Type const& values_type);
  // The maps whose key type conforms to `keys_type` and whose value type is
  // `values_type` itself (or untyped).
  static Type getTypeInstance(Type const& keys_type, Type const& values_type, Class_Generic const& cls);
};

}  // namespace quon
