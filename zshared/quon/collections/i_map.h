// The read-only map interface, "I_Map<K, V>": hash maps, and instances of
// classes derived from the interface. Only a value that casts to
// I_Immutable can be a key: any other is never present and raises nothing.
// A hash map answers from its storage; an instance through the member its
// class holds, else by name. A class need give only contains, get, keys,
// keysType and valuesType: the length, the emptiness test, the values and
// the iteration over (key, value) pairs follow from them.
#pragma once

#include "zshared/quon/collections/i_iterable.h"

namespace quon {

class I_Map_Generic : public I_Iterable_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Map_Generic, I_Iterable_Generic())
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& contains_key();
  static meta_method_untyped const& get_key();
  // "__isEmpty__".
  static meta_property_untyped const& isEmpty_key();
  // "__len__".
  static meta_property_untyped const& len_key();
  static meta_property_untyped const& keys_key();
  static meta_property_untyped const& keysType_key();
  static meta_property_untyped const& values_key();
  static meta_property_untyped const& valuesType_key();
  using any_result = Union<Any, Computed<Any>, Error>;
  using sequence_result = Union<I_Sequence_Generic, Computed<I_Sequence_Generic>, Error>;

  Union<Boolean, Computed<Boolean>, Error> contains(Any const& key) const;
  // The value of the key, or none; the second form gives `def` itself.
  any_result get(Any const& key) const;
  any_result get(Any const& key, Any const& def) const;
  Union<Boolean, Computed<Boolean>, Error> isEmpty() const;
  Union<Integer, Computed<Integer>, Error> length() const;
  // New lists of the keys and of the values, in one order.
  sequence_result keys() const;
  sequence_result values() const;
  // A failure is thrown as Error.
  Type keysType() const;
  Type valuesType() const;

  static Union<I_Map_Generic, None> cast(Any const& value);
  static Generic<I_Map_Generic> const& getClass();
  static Type const& getType();
  static Class_Generic genericInstance(Type const& keys_type, Type const& values_type);
  // The maps whose key and value types conform to the given ones.
  static Type getTypeInstance(Type const& keys_type, Type const& values_type, Class_Generic const& cls);
  // A new empty hash map, filled by setUnsafe before it is shared.
  static I_Map_Generic createInstance(Type const& keys_type, Type const& values_type);
  void setUnsafe(I_Immutable const& key, Any const& value) const;
  // "[{}::get] Returned invalid value: {}." with the map's class name.
  static Error errorInvalidValue(I_Map_Generic const& map, Any const& value);
};

}  // namespace quon
