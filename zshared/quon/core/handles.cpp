#include "zshared/quon/core/handles.h"

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

bool Boolean::value() const noexcept {
  return get() == g_value_boolean_true;
}

Union<Boolean, None> Boolean::cast(Any const& v) noexcept {
  return v.is_kind(ObjectType::BOOLEAN) ? Union<Boolean, None>(v) : Union<Boolean, None>();
}

int64_t Integer::value() const noexcept {
  return static_cast<object_value_integer*>(get())->value();
}

Union<Integer, None> Integer::cast(Any const& v) noexcept {
  return v.is_kind(ObjectType::INTEGER) ? Union<Integer, None>(v) : Union<Integer, None>();
}

double Float::value() const noexcept {
  return static_cast<object_value_float*>(get())->value();
}

object_value_class* Class_Generic::object() const noexcept {
  return static_cast<object_value_class*>(get());
}
String Class_Generic::name() const {
  return empty() ? String() : object()->name();
}

String Type::name() const {
  if (is_kind(ObjectType::CLASS)) return static_cast<object_value_class*>(get())->name();
  return String("Any");
}

object_value_callable* I_Callable_Generic::object() const noexcept {
  return is_kind(ObjectType::CALLABLE) ? static_cast<object_value_callable*>(get()) : nullptr;
}
int I_Callable_Generic::parameterCount() const {
  return object() ? object()->parameter_count() : 0;
}
bool I_Callable_Generic::isIndependent() const {
  return object() && object()->is_independent();
}

Property Property::create(I_Callable_Generic getter, I_Callable_Generic setter) {
  object_value_instance* obj = object_value_instance::create(builtin_class(builtin::PROPERTY));
  if (!obj) throw std::bad_alloc();
  obj->set_raw_field_unsafe(0, std::move(getter));
  obj->set_raw_field_unsafe(1, std::move(setter));
  return Property(Any(instance_ptr{obj}));
}

I_Callable_Generic Property::getter() const {
  if (!is_kind(ObjectType::INSTANCE)) return I_Callable_Generic();
  return I_Callable_Generic(static_cast<object_value_instance*>(get())->raw_field_unsafe(0));
}

I_Callable_Generic Property::setter() const {
  if (!is_kind(ObjectType::INSTANCE)) return I_Callable_Generic();
  return I_Callable_Generic(static_cast<object_value_instance*>(get())->raw_field_unsafe(1));
}

Any Property::getValue(Any const& owner) const {
  I_Callable_Generic g = getter();
  object_value_callable* fn = g.object();
  if (!fn) return Any();
  if (fn->is_value()) return static_cast<object_value_callable_constant*>(fn)->value();
  return fn->is_independent() ? g() : g(owner);
}

object_value_list* List_Generic::object() const noexcept {
  return static_cast<object_value_list*>(get());
}
unsigned List_Generic::length() const {
  return object()->length();
}
Any List_Generic::at(unsigned index) const {
  return object()->at(index);
}

object_value_hash_map* HashMap_Generic::object() const noexcept {
  return static_cast<object_value_hash_map*>(Any::get());
}
unsigned HashMap_Generic::length() const {
  return object()->length();
}
Any HashMap_Generic::get(Any const& key) const {
  return object()->get(key);
}

WeakRef_Generic::WeakRef_Generic() noexcept : Any(instance_ptr{g_value_weak_ref_empty}) {}

WeakRef_Generic::WeakRef_Generic(Any const& target) {
  if (target.empty()) {
    Any::operator=(Any(instance_ptr{g_value_weak_ref_empty}));
    return;
  }
  auto* w = new object_value_weak_ref(target);
  if (!w) throw std::bad_alloc();
  Any::operator=(Any(instance_ptr{w}));
}

Union<Untyped, None> WeakRef_Generic::lock() const {
  if (!is_kind(ObjectType::WEAK_REF)) return Union<Untyped, None>();
  return Union<Untyped, None>(static_cast<weak_ref_builtin*>(get())->resolve());
}

bool WeakRef_Generic::expired() const {
  return lock().empty();
}

long WeakRef_Generic::use_count() const {
  Any strong = lock();
  return strong.empty() ? 0 : static_cast<long>(strong.get()->strong_count()) - 1;
}

}  // namespace quon
