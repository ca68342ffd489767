#include "zshared/quon/runtime/method_of.h"

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

// Wrappers and prototypes followed before the search gives up.
constexpr int max_lookup_steps = 256;

meta_method_untyped special_method_key() {
  static meta_method_untyped const key = helpers::create_literal_meta_method("__method__", 10);
  return key;
}

// The class's own answer: its native hook or __method__ special method first,
// then its method table.
Any class_method(Any const& object, object_value_class const* cls, meta_method_untyped key) {
  Any found;
  if (cls->method_hook) {
    found = cls->method_hook(object, key);
  } else if (I_Callable_Generic const* special = cls->find_method(special_method_key())) {
    I_Callable_Generic resolver = *special;  // held while it runs
    found = resolver(object, key.name());
  }
  if (!found.empty() && !is_error_result(found)) return found;
  if (I_Callable_Generic const* method = cls->find_method(key)) return *method;
  return Any();
}

// A declared result type conforms to None when it is untyped, or None or a
// type that conforms to it.
bool result_conforms_to_none(Any const& method) {
  if (!method.is_kind(ObjectType::CALLABLE)) return true;
  Type declared = static_cast<object_value_callable*>(method.get())->result_type();
  if (declared.empty() || declared.isUntyped()) return true;
  return declared.conformsTo(Class_Generic(builtin_class_handle(builtin::NONE)));
}

}  // namespace

Union<I_Callable_Generic, None> method_of(Any const& object, meta_method_untyped key) {
  Any current = object;
  for (int step = 0; step < max_lookup_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    Union<I_Callable_Generic, None> dynamic = p->dynamic_method(key);
    if (!dynamic.empty()) return dynamic;
    if (p->type() == ObjectType::COMPUTED) {
      // The computed value's own class answers first; the rest is its value's.
      Class_Generic const& computed = Computed_Generic::getClass();
      Any own = class_method(current, computed.object(), key);
      if (!own.empty()) return Union<I_Callable_Generic, None>(std::move(own));
      current = static_cast<object_value_computed*>(p)->evaluate();
      continue;
    }
    if (p->type() == ObjectType::WEAK_REF) {
      current = static_cast<weak_ref_builtin*>(p)->resolve();
      continue;
    }
    if (p->type() == ObjectType::CLASS) ensure_class_and_generic_members(p);
    Class_Generic cls = class_of(current);
    if (!cls.empty()) {
      Any method = class_method(current, cls.object(), key);
      if (!method.empty()) return Union<I_Callable_Generic, None>(std::move(method));
    }
    Any prototype = p->prototype();
    if (prototype.same_object(current)) break;
    current = std::move(prototype);
  }
  return Union<I_Callable_Generic, None>();
}

namespace internal::helpers {

Error error_method_not_found(String const& name, Any const& object) {
  Class_Generic cls = class_of(object);
  Any owner = cls.empty() ? Any(display(object)) : Any(cls.name());
  return Error(String("{}: Method not found: {}").arg(owner, name));
}

}  // namespace internal::helpers

Union<None, Computed<None>, Error> meta_method<None>::operator()(Any const& object) const {
  Any method = method_of(object, *this);
  if (method.empty() || method.is_kind(ObjectType::NONE) || !result_conforms_to_none(method))
    return Union<None, Computed<None>, Error>(helpers::error_method_not_found(name(), object));
  I_Callable_Generic fn(std::move(method));
  return Union<None, Computed<None>, Error>(fn.isIndependent() ? fn() : fn(object));
}

}  // namespace quon
