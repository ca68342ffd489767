#include "zshared/quon/runtime/member_access.h"

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace internal {

namespace {

// Wrappers and prototypes followed before a read gives up as not found.
constexpr int max_lookup_steps = 256;

// The next object to ask after `current`: its evaluated value, resolved
// target or prototype; empty when there is none.
Any next_in_chain(object_value* current) {
  switch (current->type()) {
    case ObjectType::COMPUTED:
      return static_cast<object_value_computed*>(current)->evaluate();
    case ObjectType::WEAK_REF:
      return static_cast<weak_ref_builtin*>(current)->resolve();
    default:
      break;
  }
  Any prototype = current->prototype();
  if (prototype.get() == current) return Any();
  return prototype;
}

Any special_method_call(object_value_class const* cls, raw_method which, Any const& object, Any const& name) {
  I_Callable_Generic const* special = cls->methods_raw()[which];
  if (!special) special = cls->find_method(raw_method_key(which));
  if (!special) return Any();
  I_Callable_Generic held = *special;  // kept while it runs
  return held(object, name);
}

bool is_property(Any const& value) {
  if (!value.is_kind(ObjectType::INSTANCE)) return false;
  object_value_class const* cls = static_cast<object_value_instance*>(value.get())->class_value();
  object_value_class const* property = builtin_class(builtin::PROPERTY);
  return cls == property || cls->is_ancestor(property);
}

Any getter_value(I_Callable_Generic const& getter, bool independent, Any const& object) {
  object_value_callable* fn = getter.object();
  if (fn && fn->is_value()) return static_cast<object_value_callable_constant*>(fn)->value();
  return independent ? getter() : getter(object);
}

}  // namespace

Any field_value_impl(meta_field_untyped key, Any const& object) {
  Any current = object;
  for (int step = 0; step < max_lookup_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    if (p->type() == ObjectType::INSTANCE) {
      auto* instance = static_cast<object_value_instance*>(p);
      object_value_class const* cls = instance->class_value();
      if (cls->field_value_hook) return cls->field_value_hook(current, key);
      if (cls->methods_raw()[raw_method::FIELD_VALUE] ||
          cls->find_method(raw_method_key(raw_method::FIELD_VALUE)))
        return special_method_call(cls, raw_method::FIELD_VALUE, current, key.name());
      int slot = cls->find_field(key);
      if (slot >= 0) return instance->raw_field_unsafe(static_cast<unsigned>(slot));
    }
    current = next_in_chain(p);
  }
  return Error(String("A field not found: {}.{}, in {}.").arg(class_of(object).name(), key.name(), object));
}

Any property_value_impl(Any const& object, meta_property_untyped key) {
  Any current = object;
  for (int step = 0; step < max_lookup_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    Union<Property, None> dynamic = p->dynamic_property(key);
    if (!dynamic.empty()) return Property(dynamic).getValue(current);
    if (p->type() == ObjectType::COMPUTED) {
      // The computed value's own class answers first; the rest is its value's.
      if (auto const* getter = Computed_Generic::getClass().object()->find_property_getter(key))
        return getter_value(getter->callable, getter->independent, current);
    }
    if (p->type() == ObjectType::COMPUTED || p->type() == ObjectType::WEAK_REF) {
      current = next_in_chain(p);
      continue;
    }
    if (p->type() == ObjectType::CLASS) ensure_class_and_generic_members(p);
    Class_Generic cls_handle = class_of(current);
    if (object_value_class const* cls = cls_handle.empty() ? nullptr : cls_handle.object()) {
      if (p->type() == ObjectType::INSTANCE) {
        if (cls->property_value_hook) return cls->property_value_hook(current, key);
        Any name = key.name();
        Any value = special_method_call(cls, raw_method::PROPERTY_VALUE, current, name);
        if (!value.empty()) return value;
        Any found = special_method_call(cls, raw_method::PROPERTY, current, name);
        if (is_property(found)) return Property(found).getValue(current);
      }
      if (auto const* getter = cls->find_property_getter(key))
        return getter_value(getter->callable, getter->independent, current);
    }
    current = next_in_chain(p);
  }
  return Error(String("The property '{}' not found for '{}'.").arg(key.name(), object));
}

}  // namespace internal

Union<Any, Computed<Any>, Error> Any::fieldValue(meta_field_untyped const& key) const {
  return Union<Any, Computed<Any>, Error>(internal::field_value_impl(key, *this));
}

Union<Any, Computed<Any>, Error> Any::propertyValue(meta_property_untyped const& key) const {
  return Union<Any, Computed<Any>, Error>(internal::property_value_impl(*this, key));
}

Untyped Untyped::fieldValue(meta_field_untyped const& key) const {
  return Untyped(internal::field_value_impl(key, *this));
}

Untyped Untyped::propertyValue(meta_property_untyped const& key) const {
  return Untyped(internal::property_value_impl(*this, key));
}

Union<None, Error> raw_insert_property(Any const& object, meta_property_untyped key,
                                       Property const& property) {
  using result = Union<None, Error>;
  String name = key.name();
  if (object.empty() || object.is_kind(internal::ObjectType::NONE))
    return result(Error(String("Unable to insert property '{}' to a 'None' value.").arg(name)));
  if (name.length() == 0)
    return result(Error(String("Unable to insert an anonymous property to '{}'.").arg(object)));
  I_Callable_Generic getter = property.getter();
  if (!getter.empty() && getter.parameterCount() >= 2)
    return result(Error(String("Too many parameters in getter of '{}'.").arg(name)));
  I_Callable_Generic setter = property.setter();
  if (!setter.empty()) {
    int count = setter.parameterCount();
    if (count >= 0 && count != 2)
      return result(Error(String("Expected two parameters in setter of '{}'.").arg(name)));
  }
  if (object.get()->is_frozen() || !object.get()->insert_property_unsafe(key, property))
    return result(Error::frozen());
  property_changed(object, key);
  return result();
}

Union<None, Error> insert_property(Any const& object, meta_property_untyped key, Property const& property) {
  using result = Union<None, Error>;
  Class_Generic cls = class_of(object);
  if (!cls.empty())
    if (I_Callable_Generic const* hook = cls.object()->methods_raw()[internal::raw_method::INSERT_PROPERTY];
        hook && !hook->empty()) {
      Any outcome = hook->isIndependent() ? (*hook)(Any(key.name()), property)
                                          : (*hook)(object, Any(key.name()), property);
      if (Error error = Error::cast(outcome); error.hasError()) return result(error);
      return result();
    }
  return raw_insert_property(object, key, property);
}

}  // namespace quon
