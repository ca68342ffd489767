#include "zshared/quon/core/object_value_weak_ref.h"

namespace quon::internal {

weak_ref_builtin::weak_ref_builtin(Any const& value) noexcept {
  object_value* p = value.get();
  if (p && p->type() == ObjectType::WEAK_REF) p = static_cast<weak_ref_builtin*>(p)->m_target;
  m_target = p;
  if (m_target) m_target->add_weak();
}

weak_ref_builtin::~weak_ref_builtin() {
  if (m_target) release_weak_of(m_target);
}

Any weak_ref_builtin::resolve() const {
  return m_target ? resolve_object(m_target) : Any();
}

}  // namespace quon::internal
