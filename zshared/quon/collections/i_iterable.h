// The root interface of collections, "I_Iterable<T>": anything that hands
// out an iterator over items of an element type. Lists, strings (their
// UTF-16 code units), byte arrays (their bytes), tuples, hash maps (their
// (key, value) entries) and hash sets conform by their kind; an instance
// conforms when its class derives from the interface. Built-in kinds are
// served natively; an instance through the member its class caches, else the
// member found by name ("{}: Method not found: {}" when there is none).
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/members/meta_key.h"

namespace quon {

class I_Iterator_Generic;

namespace internal {
class iterator_iterable;
}

class I_Iterable_Generic : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_Iterable_Generic)
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& any_key();
  static meta_method_untyped const& collect_key();
  static meta_method_untyped const& collectOnly_key();
  static meta_method_untyped const& collectReversed_key();
  static meta_method_untyped const& collectSorted_key();
  static meta_method_untyped const& compareElements_key();
  static meta_method_untyped const& contains_key();
  static meta_method_untyped const& iter_key();
  static meta_property_untyped const& elementsType_key();
  using list_result = Union<List_Generic, Computed<List_Generic>, Error>;

  // A new iterator; the failure of a class's own iter is thrown as Error.
  // A list is iterated over a copy taken when the iteration starts.
  I_Iterator_Generic iter() const;
  // Native range loops: items are brought to the element type; the loop
  // ends after the last item, or with a failure of the iterator (other than
  // StopIteration) as its last item, so that a loop can tell it from an end.
  internal::iterator_iterable begin() const;
  internal::iterator_iterable end() const;
  Type elementsType() const;

  Union<Boolean, Computed<Boolean>, Error> contains(Any const& item) const;
  Union<Boolean, Computed<Boolean>, Error> any(I_Callable<Boolean> const& predicate) const;
  Union<Integer, Computed<Integer>, Error> compareElements(I_Iterable_Generic const& other) const;

  // New lists of the items: as they come, typed as `type` without testing
  // them, reversed (a map's or set's in their own order), sorted in the
  // default order, by a comparator, or by a property of the items.
  list_result collect() const;
  list_result collectOnly(Type const& type) const;
  list_result collectReversed() const;
  list_result collectSorted() const;
  list_result collectSorted(I_Callable<Integer> const& cmp) const;
  list_result collectSorted(meta_property_untyped const& property) const;

  // Built-in collections and instances of classes derived from the
  // interface; computed values evaluated, weak references resolved and
  // prototypes looked through; None otherwise.
  static Union<I_Iterable_Generic, None> cast(Any const& value);
  static Generic<I_Iterable_Generic> const& getClass();
  static Type const& getType();
  // The iterables whose element type conforms to `element_type`.
  static Type getTypeInstance(Type const& element_type, Class_Generic const& cls);
  static Class_Generic genericInstance(Type const& element_type);

  internal::iterator_iterable beginImpl(Type const& element_type) const;
  list_result collectImpl(Type const& type) const;
  list_result collectReversedImpl(Type const& type) const;
  list_result collectSortedImpl(Type const& type) const;
  list_result collectSortedImpl(Type const& type, I_Callable<Integer> const& cmp) const;
  list_result collectSortedImpl(Type const& type, meta_property_untyped const& property) const;

  // A new empty list, untyped or of the element type, that native code fills
  // with reserveUnsafe and appendUnsafe before sharing it.
  static I_Iterable_Generic createInstance();
  static I_Iterable_Generic createInstance(Type const& element_type);
  void reserveUnsafe(unsigned count) const;
  void appendUnsafe(Any const& item) const;
};

}  // namespace quon
