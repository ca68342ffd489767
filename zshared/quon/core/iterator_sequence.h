// Native range loops over any sequence: each step fetches the next item by
// index and stops at the first one that is not of the element type.
#pragma once

#include "zshared/quon/core/any.h"

namespace quon {

class Type;

namespace internal {

class iterator_sequence {
 public:
  // An empty sequence makes an end iterator; any other stands on its first
  // item, or has ended already when that is not of the type. `count` is the
  // number of items to visit, read once: items added later are not visited.
  iterator_sequence(Type const& element_type, Any sequence, int count);

  iterator_sequence& operator++();
  // Different sequences differ; on the same sequence the positions decide.
  // An iterator that has ended equals the end iterator.
  bool operator!=(iterator_sequence const& other) const noexcept;
  bool operator==(iterator_sequence const& other) const noexcept { return !(*this != other); }
  Any const& operator*() const noexcept { return m_current; }

 private:
  void advance();

  int m_index = -1;
  int m_count = 0;
  Any m_sequence;
  Any m_type;
  Any m_current;
};

}  // namespace internal
}  // namespace quon
