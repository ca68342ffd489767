// The iterator that walks any sequence by index, "SequenceIterator<T>": it
// keeps the sequence, the number of items it had when the iterator was set
// up (items added later are not visited) and the index of the next item.
// Each `next` gives `at` of that index (the sequence's own answer, an Error
// included) and advances; past the count it answers StopIteration.
#pragma once

#include "zshared/quon/collections/i_iterator.h"

namespace quon {

class SequenceIterator_Generic : public I_Iterator_Generic {
 public:
  QUON_DERIVED_HANDLE(SequenceIterator_Generic, I_Iterator_Generic())
  // A new iterator over the source, of the class instantiated for the
  // source's element type.
  static SequenceIterator_Generic make(I_Sequence_Generic const& source);
  // The same with the class for `element_type`.
  static SequenceIterator_Generic make(I_Sequence_Generic const& source, Type const& element_type);

  static Union<SequenceIterator_Generic, None> cast(Any const& value);
  static Generic<SequenceIterator_Generic> const& getClass();
  static Type const& getType();
};

}  // namespace quon
