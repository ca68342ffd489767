// The interface of sequences changed in place, "I_MutableSequence<T>":
// lists, and instances of classes derived from the interface; strings,
// byte arrays and tuples are sequences but not mutable ones. A list checks
// each new item against its element type and names the refusal; a frozen
// value refuses every change with "Cannot modify frozen value". An instance
// answers through the member its class caches, else the member found by
// name; its class need give only the abstract members, the script class
// derives extend, removeAll, removeIf and swapItemsAt from them.
#pragma once

#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/core/handles.h"

namespace quon {

class I_MutableSequence_Generic : public I_Sequence_Generic {
 public:
  QUON_DERIVED_HANDLE(I_MutableSequence_Generic, I_Sequence_Generic())
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& append_key();
  static meta_method_untyped const& appendAt_key();
  static meta_method_untyped const& clear_key();
  static meta_method_untyped const& extend_key();
  static meta_method_untyped const& pop_key();
  static meta_method_untyped const& removeAll_key();
  static meta_method_untyped const& removeAt_key();
  static meta_method_untyped const& removeIf_key();
  static meta_method_untyped const& removeOne_key();
  static meta_method_untyped const& set_key();
  static meta_method_untyped const& swapItemsAt_key();
  using none_result = Union<None, Computed<None>, Error>;

  none_result append(Any const& item) const;
  // A list inserts at the index counted from the end when negative and
  // clamped to the ends, so the insertion never fails on its index.
  none_result appendAt(int index, Any const& item) const;
  none_result clear() const;
  // A list checks every item first and appends all of them or none.
  none_result extend(I_Iterable_Generic const& items) const;
  // The element removed.
  Union<Any, Computed<Any>, Error> pop(int index) const;
  Union<Boolean, Computed<Boolean>, Error> removeOne(Any const& item) const;
  Union<Integer, Computed<Integer>, Error> removeAll(Any const& item) const;
  Union<Integer, Computed<Integer>, Error> removeIf(I_Callable<Boolean> const& filter) const;
  // A list removes at most `count` elements (compared as unsigned, so a
  // negative count removes everything from the index on).
  none_result removeAt(int index, int count) const;
  none_result set(int index, Any const& item) const;
  none_result swapItemsAt(int index1, int index2) const;

  // Lists and instances whose class carries the mutable-sequence bit;
  // computed values evaluated, weak references resolved and prototypes
  // looked through; None otherwise.
  static Union<I_MutableSequence_Generic, None> cast(Any const& value);
  static Generic<I_MutableSequence_Generic> const& getClass();
  static Type const& getType();
  // The mutable sequences whose element type is `element_type` exactly (or
  // untyped): a list of a narrower type is no mutable sequence of a wider.
  static Type getTypeInstance(Type const& element_type);
};

}  // namespace quon
