// The interface of tuples, "I_Tuple<...>": finite ordered runs whose count
// and order are fixed when they are made. Tuple objects (variadic packs
// among them) and instances of classes derived from the interface answer
// it; an instantiation fixes one element type per position and is a
// sequence of the union of those types. `__tryFrom__` turns any iterable of
// the right count into a tuple of the class's element types.
#pragma once

#include <vector>

#include "zshared/quon/core/handles.h"

namespace quon {

class I_Tuple_Generic : public I_Sequence_Generic {
 public:
  QUON_DERIVED_HANDLE(I_Tuple_Generic, I_Sequence_Generic())
  // An instance answers through `__len__`; its failure, or an answer that
  // is no integer, is thrown.
  int length() const;
  unsigned size() const { return static_cast<unsigned>(length()); }
  bool isEmpty() const { return length() == 0; }
  bool empty() const { return isEmpty(); }

  static Union<I_Tuple_Generic, None> cast(Any const& value);
  static Generic<I_Tuple_Generic> const& getClass();
  static Type const& getType();
  // The value when it is a tuple of exactly these element types, else
  // empty; prototypes are tried only for instances.
  static Any castInstance(Any const& value, std::vector<Type> const& types);
  static I_Tuple_Generic createInstance(std::vector<Any> values);
  static Type getTypeInstance(std::vector<Type> types, Class_Generic const& cls);
  // The value's items as a tuple of the class's element types, coerced
  // where they do not match; none when the count or a coercion does not
  // fit, the Error of the collection or of a coercion as it comes.
  static Any tryFrom(Any const& value, Class_Generic const& cls);
};

}  // namespace quon
