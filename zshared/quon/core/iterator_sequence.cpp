#include "zshared/quon/core/iterator_sequence.h"

#include "zshared/quon/core/handles.h"
#include "zshared/quon/runtime/unwrap.h"

namespace quon::internal {

iterator_sequence::iterator_sequence(Type const& element_type, Any sequence, int count)
    : m_count(count), m_sequence(std::move(sequence)) {
  if (m_sequence.empty()) return;
  m_type = element_type;
  advance();
}

iterator_sequence& iterator_sequence::operator++() {
  advance();
  return *this;
}

bool iterator_sequence::operator!=(iterator_sequence const& other) const noexcept {
  if (!m_sequence.same_object(other.m_sequence)) return true;
  return !m_sequence.empty() && m_index != other.m_index;
}

void iterator_sequence::advance() {
  ++m_index;
  if (m_index < m_count && !m_sequence.empty()) {
    m_current = unwrap(I_Sequence_Generic(m_sequence).at(m_index));
    if (!is_error_result(m_current) && Type(m_type).matches(m_current)) return;
  }
  m_sequence = Any();
  m_current = Any();
}

}  // namespace quon::internal
