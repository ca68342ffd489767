// Generators: iterators whose items come from a generator function, a
// callable taken without arguments and called once for every item asked
// for. The function ends the sequence by returning an Error (StopIteration
// as a rule): that `next` hands the Error out, the generator is finished,
// and every later `next` answers the shared StopIteration without calling
// anything. A generator is an instance of a class of the family
// "Generator<T>" (module "quon"), T the type of its items, whose one field
// "_func" (slot 0) holds the function; it is emptied when the generator
// finishes. Boxed native containers make their iterators the same way.
#pragma once

#include "zshared/quon/collections/i_iterator.h"

namespace quon {

class Generator_Generic : public I_Iterator_Generic {
 public:
  QUON_DERIVED_HANDLE(Generator_Generic, I_Iterator_Generic())
  // A generator of the class made for the function's declared result type;
  // throws the Error of a refused instantiation.
  static Generator_Generic make(I_Callable_Generic func);
  // The same with the class made for `element_type`.
  static Generator_Generic make(I_Callable_Generic func, Type const& element_type);

  // The names of the factory and of the field.
  static meta_method<Generator_Generic> const $make;
  static meta_field<I_Callable_Generic> const $_func;

  static Union<Generator_Generic, None> cast(Any const& value);
  static Generic<Generator_Generic> const& getClass();
  static Type const& getType();
};

}  // namespace quon
