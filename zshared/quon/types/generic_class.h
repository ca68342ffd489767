// Generic class definitions seen as such: a class object whose parameter
// count is not zero ("List<T>", "HashMap<K, V>", the variadic "Tuple<...>").
// The handle renders the definition's name with its parameter list, reads and
// replaces the default type arguments and instantiates the definition; the
// script class "Generic<R>" gives scripts the same questions.
#pragma once

#include <initializer_list>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/signature.h"

namespace quon {

// A generic is called with types and gives a class, is documented, named and
// immutable, over one shared Any.
class Generic_Generic : public I_Callable<Class_Generic>,
                        public I_HasDoc,
                        public I_HasName,
                        public I_Immutable {
 public:
  QUON_DERIVED_HANDLE(Generic_Generic, I_Callable<Class_Generic>(), I_HasDoc(), I_HasName(), I_Immutable())
  // The typed definition that a native generic's getClass gives.
  template <class X>
  Generic_Generic(Generic<X> const& typed) noexcept : Any(static_cast<Any const&>(typed)) {}
  internal::object_value_class* object() const noexcept;

  // "List<T>", "HashMap<K, V>", "Tuple<...>", or "X<P1, P2>" for parameters
  // without names; the defaults never appear.
  String nameWithParameters() const;
  // A new list of the default type arguments, in parameter order.
  List<Type> parameterDefaults() const;
  // Replaces the defaults whole with the items of `defaults` (any iterable
  // value: a list, a tuple, a pack or a set; None clears them), each a
  // Type: "Too many values." when there are more than parameters (a
  // variadic generic takes any number); nothing changes on an Error.
  Union<None, Computed<None>, Error> setParameterDefaults(Any const& defaults) const;
  // What calling the generic takes and gives: one Type parameter per
  // parameter name with the defaults, resulting in a class; a variadic
  // generic lists none.
  Signature signature() const;
  // The type of the class object itself.
  Type resultType() const;
  // -1 for a variadic generic.
  int parameterCount() const;
  bool hasVariadicParameters() const;

  // The value as a generic definition: computed values evaluated, weak
  // references resolved, other objects (instantiated classes included)
  // tried through their prototypes; None otherwise, never an Error.
  static Union<Generic_Generic, None> cast(Any const& value);
  static Union<Generic_Generic, None> cast(internal::Argument argument);
  // The type of the generic class objects.
  static Type const& getType();
  // The script class "Generic<R>".
  static Generic<Generic_Generic> const& getClass();

 private:
  // Reached through the typed handles' instantiate.
  template <class X>
  friend class Generic;
  // The class instantiated for the types (made once per argument list and
  // kept by the definition), or the Error of the instantiation.
  Union<Class_Generic, Computed<Class_Generic>, Error> instantiateImpl(
      std::initializer_list<Type> types) const;
};

namespace internal {
// The class of generic class objects once it is built, else null: what
// class_of answers for a generic definition meanwhile is the class of
// classes.
object_value_class* generic_class_if_built() noexcept;
// Builds it unless it is built or being built on this thread.
void ensure_generic_class();
}  // namespace internal

template <class X>
template <class... T>
Union<Class_Generic, Computed<Class_Generic>, Error> Generic<X>::instantiate(T const&... types) const {
  return Generic_Generic(*this).instantiateImpl({Type(types)...});
}

}  // namespace quon
