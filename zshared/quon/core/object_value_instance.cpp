#include "zshared/quon/core/object_value_instance.h"

#include <new>

#include "zshared/quon/text/string.h"
#include "zshared/quon/types/class_caches.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

object_value_instance::object_value_instance(Any&& cls, unsigned slots) noexcept
    : m_class(std::move(cls)),
      m_slots(slots),
      m_fields(reinterpret_cast<Any*>(reinterpret_cast<char*>(this) + sizeof(object_value_instance))) {
  for (unsigned i = 0; i < slots; ++i) ::new (m_fields + i) Any();
}

object_value_instance::~object_value_instance() {
  for (unsigned i = 0; i < m_slots; ++i) m_fields[i].~Any();
  delete m_stored_texts;
}

object_value* object_value_instance::keep_stored_text(Any const& text) noexcept {
  if (!text.is_kind(ObjectType::STRING)) return nullptr;
  std::u16string_view wanted = String(text).u16();
  data_lock_guard guard(data_spinlock());
  if (!m_stored_texts) {
    m_stored_texts = new (std::nothrow) std::vector<Any>();
    if (!m_stored_texts) return nullptr;
  }
  for (Any const& kept : *m_stored_texts)
    if (kept.same_object(text) || String(kept).u16() == wanted) return kept.get();
  try {
    m_stored_texts->push_back(text);
  } catch (std::bad_alloc const&) {
    return nullptr;  // no room to keep it: the reader takes the empty text
  }
  return text.get();
}

object_value_instance* object_value_instance::create(object_value_class* cls) noexcept {
  unsigned slots = cls->fields_count();
  void* block = object_value::allocate(sizeof(object_value_instance) + sizeof(Any) * slots);
  if (!block) return nullptr;
  cls->add_strong();
  return ::new (block) object_value_instance(Any(instance_ptr(cls)), slots);
}

object_value_instance* object_value_instance::create(Class_Generic const& cls) noexcept {
  return cls.empty() ? nullptr : create(cls.object());
}

void object_value_instance::on_release_last_strong() {
  object_value_class const* cls = class_value();
  bool finalized = !cls->finalizers().empty();
  if (has_watchers() || !cls->static_watchers().empty() || finalized) {
    add_strong();
    try {
      notify(Any(static_cast<int>(MessageId::DESTROYING)), Any());
      if (finalized) {
        add_strong();
        Any self(instance_ptr{this});
        for (I_Callable_Generic const& finalizer : cls->finalizers()) Any ignored = finalizer(self);
      }
    } catch (...) {
      // A watcher or finalizer that throws does not stop the release: the
      // remaining finalizers are skipped and the instance goes as usual.
    }
    if (!release_temporary_strong()) return;  // a watcher or finalizer kept it
  }
  destroy_and_release();
}

Class_Generic object_value_instance::effective_class_value() const {
  object_value_class* cls = class_value();
  I_Callable_Generic const& selector = cls->properties_raw()[raw_property::CLASS];
  cls->add_strong();
  Class_Generic own(Any(instance_ptr{cls}));
  if (selector.empty()) return own;
  add_strong();
  Any named = selector(Any(instance_ptr{const_cast<object_value_instance*>(this)}));
  Union<Class_Generic, None> chosen = Class_Generic::cast(named);
  return chosen.empty() ? own : Class_Generic(chosen);
}

object_value_class* object_value_instance::class_value() const noexcept {
  return static_cast<object_value_class*>(m_class.get());
}

Any object_value_instance::raw_field_unsafe(unsigned index) const {
  if (index >= m_slots) return Any();
  data_lock_guard guard(data_spinlock());
  return m_fields[index];
}

void object_value_instance::set_raw_field_unsafe(unsigned index, Any value) const {
  if (index >= m_slots) return;
  lock_data();
  std::swap(m_fields[index], value);
  unlock_data();
}

}  // namespace quon::internal
