#include "zshared/quon/core/object_value_weak_ref.h"

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/types/class_caches.h"
#include "zshared/quon/types/object_value_class.h"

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

object_value* weak_ref_builtin::target_value(Any const& value) noexcept {
  object_value* p = value.get();
  if (p && p->type() == ObjectType::WEAK_REF) p = static_cast<weak_ref_builtin*>(p)->m_target;
  if (p) p->add_weak();
  return p;
}

namespace {

// Calls the owner's loading method with the identifier: through the class's
// method cache when the owner is a plain instance, else by look-up.
Any call_loader(Any const& owner, raw_method which, int64_t id, bool as_weak_reference) {
  Any identifier(static_cast<long long>(id));
  if (owner.is_kind(ObjectType::INSTANCE) && !owner.get()->has_dynamic_methods()) {
    object_value_class const* cls = static_cast<object_value_instance*>(owner.get())->class_value();
    if (I_Callable_Generic const* cached = cls->methods_raw()[which]) {
      I_Callable_Generic fn = *cached;
      Any result = fn(owner, identifier);
      if (!as_weak_reference || is_error_result(result)) return result;
      auto* weak = new object_value_weak_ref(result);
      if (!weak) return BadAlloc();
      return Any(instance_ptr{weak});
    }
  }
  meta_method_untyped key = raw_method_key(which);
  Union<I_Callable_Generic, None> found = method_of(owner, key);
  if (found.empty() || !found.is_kind(ObjectType::CALLABLE))
    return helpers::error_method_not_found(key.name(), owner);
  I_Callable_Generic fn(found);
  return fn.isIndependent() ? fn(identifier) : fn(owner, identifier);
}

}  // namespace

Any object_value_external::load() const {
  return call_loader(resolve(), raw_method::LOAD_OBJECT, m_identifier, m_flag);
}

Any object_value_external::loaded() const {
  return call_loader(resolve(), raw_method::LOADED_OBJECT, m_identifier, m_flag);
}

}  // namespace quon::internal
