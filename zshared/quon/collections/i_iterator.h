// The interface of iterators, "I_Iterator<T>": an object whose `next` gives
// the items one by one and then the StopIteration error. Every iterator is
// an iterable whose `iter` gives itself. No built-in kind is an iterator;
// instances of classes derived from the interface are.
//
// iterator_iterable is the native range adaptor over any iterator: each step
// pulls `next`, brings the item to the element type (coercing it where the
// type's predicate refuses it) and stops at StopIteration. Any other failure
// of `next`, and the failure to coerce an item, is handed out as the last
// item, so that a truncated iteration never passes for a complete one.
#pragma once

#include "zshared/quon/collections/i_iterable.h"

namespace quon {

class I_Iterator_Generic : public I_Iterable_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Iterator_Generic, I_Iterable_Generic())
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& next_key();
  // The next item, StopIteration at the end, or another Error.
  Union<Any, Computed<Any>, Error> next() const;

  static Union<I_Iterator_Generic, None> cast(Any const& value);
  static Generic<I_Iterator_Generic> const& getClass();
  static Type const& getType();
  static Type getTypeInstance(Type const& element_type, Class_Generic const& cls);
  static Class_Generic genericInstance(Type const& element_type);
};

namespace internal {

class iterator_iterable {
 public:
  // The end adaptor.
  iterator_iterable() noexcept = default;
  // Stands on the first item of the iterator (an empty one is at its end).
  iterator_iterable(Type const& element_type, Any iterator);
  iterator_iterable(iterator_iterable const&) = default;
  iterator_iterable(iterator_iterable&& other) noexcept;
  iterator_iterable& operator=(iterator_iterable const&) = default;
  iterator_iterable& operator=(iterator_iterable&& other) noexcept;
  ~iterator_iterable() = default;

  iterator_iterable& operator++();
  Any const& operator*() const noexcept { return m_current; }
  // Equal when both drive the same iterator object; two ends are equal.
  bool operator==(iterator_iterable const& other) const noexcept {
    return m_iterator.same_object(other.m_iterator);
  }
  bool operator!=(iterator_iterable const& other) const noexcept { return !(*this == other); }

 private:
  void advance();

  Any m_iterator;
  Any m_type;
  Any m_predicate;
  Any m_current;
  // Set once a failure was handed out: the next step ends.
  bool m_failed = false;
};

}  // namespace internal
}  // namespace quon
