// The set interfaces, "I_Set<T>" and "I_MutableSet<T>": hash sets, and
// instances of classes derived from them. Membership is the iterable's
// `contains`. A hash set takes only items of its element type that are
// immutable (so a mutable item never becomes an element, whatever the
// element type) and refuses every change once frozen; `extend` tests every
// item before it merges any. A class of mutable sets need give only
// `__len__`, `contains`, `insert`, `remove` and `clear`.
#pragma once

#include "zshared/quon/collections/i_iterable.h"

namespace quon {

class I_Set_Generic : public I_Iterable_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Set_Generic, I_Iterable_Generic())
  // The member keys: each names the member of the interface class.
  // "__isEmpty__".
  static meta_property_untyped const& isEmpty_key();
  // "__len__".
  static meta_property_untyped const& len_key();

  Union<Boolean, Computed<Boolean>, Error> isEmpty() const;
  Union<Integer, Computed<Integer>, Error> length() const;

  static Union<I_Set_Generic, None> cast(Any const& value);
  static Generic<I_Set_Generic> const& getClass();
  static Type const& getType();
  static Class_Generic genericInstance(Type const& element_type);
  // The sets whose element type conforms to `element_type`.
  static Type getTypeInstance(Type const& element_type);
  // A new empty hash set, filled by reserveUnsafe and insertUnsafe before
  // it is shared.
  static I_Set_Generic createInstance(Type const& element_type);
  void insertUnsafe(I_Immutable const& item) const;
  void reserveUnsafe(unsigned count) const;
};

class I_MutableSet_Generic : public I_Set_Generic {
 public:
  QUON_DERIVED_HANDLE(I_MutableSet_Generic, I_Set_Generic())
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& clear_key();
  static meta_method_untyped const& extend_key();
  static meta_method_untyped const& insert_key();
  static meta_method_untyped const& remove_key();
  using none_result = Union<None, Computed<None>, Error>;

  // TRUE when the item was added (remove: when it was there).
  Union<Boolean, Computed<Boolean>, Error> insert(Any const& item) const;
  Union<Boolean, Computed<Boolean>, Error> remove(Any const& item) const;
  none_result extend(I_Iterable_Generic const& items) const;
  none_result clear() const;

  static Union<I_MutableSet_Generic, None> cast(Any const& value);
  static Generic<I_MutableSet_Generic> const& getClass();
  static Type const& getType();
  static Class_Generic genericInstance(Type const& element_type);
  // The mutable sets whose element type is `element_type` itself (or
  // untyped).
  static Type getTypeInstance(Type const& element_type);
};

}  // namespace quon
