#include "zshared/quon/members/field_info.h"

#include <functional>

#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/types/type_internal.h"

namespace quon::internal {

std::size_t string_key_hash::operator()(String const& s) const {
  return s.empty() ? 0 : static_cast<std::size_t>(s.object()->hash());
}

bool string_key_equal::operator()(String const& a, String const& b) const {
  if (a.same_object(b)) return true;
  if (a.empty() || b.empty()) return false;
  return a.object()->compare(*b.object()) == 0;
}

field_info::field_info(field_info const& other)
    : annotations(other.annotations),
      doc(other.doc),
      initial_value(other.initial_value),
      initializer(other.initializer),
      key(other.key),
      defining_class(other.defining_class) {
  data_lock_guard guard(other.m_type_lock);
  m_type = other.m_type;
}

field_info::field_info(field_info&& other) noexcept : key(other.key) {
  swap(other);
}

field_info& field_info::operator=(field_info const& other) {
  if (this != &other) {
    field_info copy(other);
    swap(copy);
  }
  return *this;
}

field_info& field_info::operator=(field_info&& other) noexcept {
  if (this != &other) swap(other);
  return *this;
}

field_info::~field_info() {
  m_type = Any();
  initializer = Any();
  initial_value = Any();
  doc = String(Any());
  annotations.clear();
}

void field_info::swap(field_info& other) noexcept {
  if (this == &other) return;
  annotations.swap(other.annotations);
  std::swap(doc, other.doc);
  std::swap(initial_value, other.initial_value);
  std::swap(initializer, other.initializer);
  std::swap(key, other.key);
  std::swap(defining_class, other.defining_class);
  // Fixed lock order: the cell at the lower address first.
  bool mine_first = std::less<>()(this, &other);
  spinlock& a = mine_first ? m_type_lock : other.m_type_lock;
  spinlock& b = mine_first ? other.m_type_lock : m_type_lock;
  a.lock();
  b.lock();
  std::swap(m_type, other.m_type);
  b.unlock();
  a.unlock();
}

void field_info::set_type_spec(Any spec) {
  m_type_lock.lock();
  std::swap(m_type, spec);
  m_type_lock.unlock();
}

Any field_info::type_spec() const {
  data_lock_guard guard(m_type_lock);
  return m_type;
}

Any resolve_type_spec(Any const& spec) {
  if (is_type_value(spec)) return spec;
  Any resolved;
  if (spec.is_kind(ObjectType::CLASS))
    resolved = Type(Class_Generic(spec));
  else if (spec.is_kind(ObjectType::STRING))
    resolved = parse_type_text(String(spec));
  else if (spec.is_kind(ObjectType::CALLABLE))
    resolved = spec();
  if (resolved.is_kind(ObjectType::CLASS)) resolved = Type(Class_Generic(resolved));
  return is_type_value(resolved) ? resolved : Any();
}

Union<Type, None> field_info::type() const {
  Any spec = type_spec();
  if (spec.empty()) return Union<Type, None>();
  Any resolved = resolve_type_spec(spec);
  if (resolved.empty()) return Union<Type, None>();
  if (resolved.same_object(spec)) return Union<Type, None>(resolved);
  Any replaced;  // released after the lock
  {
    data_lock_guard guard(m_type_lock);
    if (m_type.same_object(spec)) {
      replaced = std::move(m_type);
      m_type = resolved;
    }
  }
  return Union<Type, None>(resolved);
}

}  // namespace quon::internal
