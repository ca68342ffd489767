// The typed handles of the collection interfaces: I_Iterable<T>,
// I_Iterator<T>, I_MutableSequence<T>, I_Map<K, V>, I_MutableMap<K, V>,
// I_Set<T> and I_MutableSet<T>. Each is its generic handle with the class
// and the type instantiated for its type arguments (each made once and kept
// for the process), a cast that, like the generic one, does not test the
// type arguments, and forwards whose results are brought to the element
// type: an Error or a pending value passes, a value of another type is the
// cast Error naming the type.
#pragma once

#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_map.h"
#include "zshared/quon/collections/i_mutable_map.h"
#include "zshared/quon/collections/i_mutable_sequence.h"
#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/core/handles.h"

namespace quon {

namespace internal {
template <class T>
Union<T, Computed<T>, Error> typed_result(Any result) {
  return Union<T, Computed<T>, Error>(typed_call_result(std::move(result), T::getType()));
}
}  // namespace internal

template <class T>
class I_Iterator;

template <class T>
class I_Iterable : public I_Iterable_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Iterable, I_Iterable_Generic())
  I_Iterable(I_Iterable_Generic const& g) noexcept : Any(static_cast<Any const&>(g)) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls = genericInstance(T::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(T::getType(), getClass());
    return type;
  }
  static Union<I_Iterable, None> cast(Any const& value) {
    return Union<I_Iterable, None>(Any(I_Iterable_Generic::cast(value)));
  }
  I_Iterator<T> iter() const;
  // Range loops bring each item to T (see iterator_iterable).
  internal::iterator_iterable begin() const { return beginImpl(T::getType()); }
  internal::iterator_iterable end() const { return I_Iterable_Generic::end(); }
  Union<List<T>, Computed<List<T>>, Error> collect() const {
    return Union<List<T>, Computed<List<T>>, Error>(Any(collectImpl(T::getType())));
  }
};

template <class T>
class I_Iterator : public I_Iterator_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Iterator, I_Iterator_Generic())
  I_Iterator(I_Iterator_Generic const& g) noexcept : Any(static_cast<Any const&>(g)) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls = genericInstance(T::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(T::getType(), getClass());
    return type;
  }
  static Union<I_Iterator, None> cast(Any const& value) {
    return Union<I_Iterator, None>(Any(I_Iterator_Generic::cast(value)));
  }
  // The next item as a T; StopIteration at the end.
  Union<T, Computed<T>, Error> next() const {
    return internal::typed_result<T>(Any(I_Iterator_Generic::next()));
  }
};

template <class T>
I_Iterator<T> I_Iterable<T>::iter() const {
  return I_Iterator<T>(I_Iterable_Generic::iter());
}

template <class T>
class I_MutableSequence : public I_MutableSequence_Generic {
 public:
  QUON_DERIVED_HANDLE(I_MutableSequence, I_MutableSequence_Generic())
  I_MutableSequence(I_MutableSequence_Generic const& g) noexcept : Any(static_cast<Any const&>(g)) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls =
        internal::instantiate_interface(I_MutableSequence_Generic::getClass(), {T::getType()});
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(T::getType());
    return type;
  }
  static Union<I_MutableSequence, None> cast(Any const& value) {
    return Union<I_MutableSequence, None>(Any(I_MutableSequence_Generic::cast(value)));
  }
  Union<T, Computed<T>, Error> at(int index) const {
    return internal::typed_result<T>(Any(I_Sequence_Generic::at(index)));
  }
  none_result append(T const& item) const { return I_MutableSequence_Generic::append(item); }
  none_result set(int index, T const& item) const { return I_MutableSequence_Generic::set(index, item); }
  Union<T, Computed<T>, Error> pop(int index) const {
    return internal::typed_result<T>(Any(I_MutableSequence_Generic::pop(index)));
  }
};

template <class K, class V>
class I_Map : public I_Map_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Map, I_Map_Generic())
  I_Map(I_Map_Generic const& g) noexcept : Any(static_cast<Any const&>(g)) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls = genericInstance(K::getType(), V::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(K::getType(), V::getType(), getClass());
    return type;
  }
  static Union<I_Map, None> cast(Any const& value) {
    return Union<I_Map, None>(Any(I_Map_Generic::cast(value)));
  }
  // The value of the key as a V; none for a key that is absent.
  Union<V, Computed<V>, Error> get(K const& key) const {
    Any got = Any(I_Map_Generic::get(key));
    if (got.empty() || got.is_kind(internal::ObjectType::NONE)) return Union<V, Computed<V>, Error>();
    return internal::typed_result<V>(std::move(got));
  }
};

template <class K, class V>
class I_MutableMap : public I_MutableMap_Generic {
 public:
  QUON_DERIVED_HANDLE(I_MutableMap, I_MutableMap_Generic())
  I_MutableMap(I_MutableMap_Generic const& g) noexcept : Any(static_cast<Any const&>(g)) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls = genericInstance(K::getType(), V::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(K::getType(), V::getType(), getClass());
    return type;
  }
  static Union<I_MutableMap, None> cast(Any const& value) {
    return Union<I_MutableMap, None>(Any(I_MutableMap_Generic::cast(value)));
  }
  Union<V, Computed<V>, Error> get(K const& key) const { return I_Map<K, V>(*this).get(key); }
  none_result set(K const& key, V const& value) const { return I_MutableMap_Generic::set(key, value); }
};

template <class T>
class I_Set : public I_Set_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Set, I_Set_Generic())
  I_Set(I_Set_Generic const& g) noexcept : Any(static_cast<Any const&>(g)) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls = genericInstance(T::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(T::getType());
    return type;
  }
  static Union<I_Set, None> cast(Any const& value) {
    return Union<I_Set, None>(Any(I_Set_Generic::cast(value)));
  }
  Union<Boolean, Computed<Boolean>, Error> contains(T const& item) const {
    return I_Set_Generic::contains(item);
  }
};

template <class T>
class I_MutableSet : public I_MutableSet_Generic {
 public:
  QUON_DERIVED_HANDLE(I_MutableSet, I_MutableSet_Generic())
  I_MutableSet(I_MutableSet_Generic const& g) noexcept : Any(static_cast<Any const&>(g)) {}
  static Class_Generic const& getClass() {
    static Class_Generic const cls = genericInstance(T::getType());
    return cls;
  }
  static Type const& getType() {
    static Type const type = getTypeInstance(T::getType());
    return type;
  }
  static Union<I_MutableSet, None> cast(Any const& value) {
    return Union<I_MutableSet, None>(Any(I_MutableSet_Generic::cast(value)));
  }
  Union<Boolean, Computed<Boolean>, Error> insert(T const& item) const {
    return I_MutableSet_Generic::insert(item);
  }
  Union<Boolean, Computed<Boolean>, Error> remove(T const& item) const {
    return I_MutableSet_Generic::remove(item);
  }
};

}  // namespace quon
