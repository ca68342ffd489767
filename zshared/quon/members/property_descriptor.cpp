// The property descriptor's own slots beyond getter and setter: doc,
// defining class, importance and annotations. Each read or exchange takes the
// descriptor's lock for that one slot; a displaced value is released after.
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::instance_ptr;
using internal::object_value_hash_map;
using internal::object_value_instance;
using internal::ObjectType;

enum slot : unsigned { GETTER, SETTER, DOC, CLASS, IMPORTANCE, ANNOTATIONS, SLOT_COUNT };

object_value_instance* descriptor(Property const& p) {
  return p.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(p.get()) : nullptr;
}

Any read_slot(Property const& p, slot s) {
  object_value_instance* obj = descriptor(p);
  if (!obj) return Any();
  return obj->raw_field_unsafe(s);  // takes the descriptor's lock itself
}

void write_slot(Property const& p, slot s, Any value) {
  object_value_instance* obj = descriptor(p);
  if (!obj) return;
  obj->set_raw_field_unsafe(s, std::move(value));  // the displaced value is released after the lock
}

}  // namespace

String Property::doc() const {
  Any own = read_slot(*this, DOC);
  if (own.is_kind(ObjectType::STRING) && String(own).length() > 0) return String(own);
  I_Callable_Generic g = getter();
  if (internal::object_value_callable* fn = g.object()) {
    Any d = fn->doc();
    if (d.is_kind(ObjectType::STRING)) return String(d);
  } else if (g.is_kind(ObjectType::CLASS)) {
    return Class_Generic(g).object()->doc();
  }
  return String();
}

void Property::setDoc(String doc) const {
  write_slot(*this, DOC, std::move(doc));
}

int Property::importance() const {
  Any v = read_slot(*this, IMPORTANCE);
  return v.is_kind(ObjectType::INTEGER) ? static_cast<int>(Integer(v).value()) : 30;
}

void Property::setImportance(int importance) const {
  write_slot(*this, IMPORTANCE, Any(importance));
}

// The slot holds the class weakly: a class keeps its properties, and a
// property naming its class must not keep the class alive in turn.
Class_Generic Property::definingClass() const {
  Any v = read_slot(*this, CLASS);
  if (is_weak_ref(v)) v = WeakRef_Generic(v).lock();
  return v.is_kind(ObjectType::CLASS) ? Class_Generic(v) : Class_Generic();
}

void Property::setDefiningClass(Class_Generic const& cls) const {
  write_slot(*this, CLASS, weak_ref(cls));
}

Property Property::clone() const {
  object_value_instance* obj = descriptor(*this);
  if (!obj) return Property();
  object_value_instance* copy = object_value_instance::create(obj->class_value());
  if (!copy) throw std::bad_alloc();
  Property made(Any(instance_ptr{copy}));
  for (unsigned s = 0; s < SLOT_COUNT; ++s) copy->set_raw_field_unsafe(s, read_slot(*this, slot(s)));
  // The clone gets its own annotation table, so later changes stay apart.
  Any table = read_slot(*this, ANNOTATIONS);
  if (table.is_kind(ObjectType::HASH_MAP))
    copy->set_raw_field_unsafe(ANNOTATIONS, static_cast<object_value_hash_map*>(table.get())->copy());
  return made;
}

// The defining class and the importance are shared: the copy describes the
// same member of the same class. The doc is an immutable string.
Union<Property, Computed<Property>, Error> Property::deepClone() const {
  using result = Union<Property, Computed<Property>, Error>;
  Property made = clone();
  if (made.empty()) return result(Error(String("Unable to copy child element: {}.").arg(*this)));
  for (slot s : {GETTER, SETTER, ANNOTATIONS}) {
    Any value = read_slot(*this, s);
    if (!internal::is_cloneable(value)) continue;
    Any copy = internal::deep_clone(value);
    if (Error error = Error::cast(copy); error.hasError()) return result(error);
    write_slot(made, s, std::move(copy));
  }
  return result(made);
}

void Property::removeAnnotation(String const& name) const {
  Any table = read_slot(*this, ANNOTATIONS);
  if (table.is_kind(ObjectType::HASH_MAP)) static_cast<object_value_hash_map*>(table.get())->remove(name);
}

void Property::setAnnotation(String name, Any value) const {
  if (name.length() == 0) return;
  Any table = read_slot(*this, ANNOTATIONS);
  if (!table.is_kind(ObjectType::HASH_MAP)) {
    auto* map = object_value_hash_map::create(String::getType(), Any::getType(), internal::immutable_map{});
    if (!map) throw std::bad_alloc();
    table = Any(instance_ptr{map});
    write_slot(*this, ANNOTATIONS, table);
  }
  static_cast<object_value_hash_map*>(table.get())->set(name, std::move(value));
}

bool Property::hasAnnotation(String const& name) const {
  Any table = read_slot(*this, ANNOTATIONS);
  return table.is_kind(ObjectType::HASH_MAP) &&
         static_cast<object_value_hash_map*>(table.get())->contains(name);
}

Union<Any, None> Property::annotationValue(String const& name) const {
  Any table = read_slot(*this, ANNOTATIONS);
  if (!table.is_kind(ObjectType::HASH_MAP)) return Union<Any, None>();
  Any found = static_cast<object_value_hash_map*>(table.get())->get(name);
  return found.empty() ? Union<Any, None>() : Union<Any, None>(found);
}

HashMap<String, Any> Property::annotations() const {
  Any table = read_slot(*this, ANNOTATIONS);
  if (table.is_kind(ObjectType::HASH_MAP))
    return HashMap<String, Any>(static_cast<object_value_hash_map*>(table.get())->copy());
  auto* map = object_value_hash_map::create(String::getType(), Any::getType(), internal::immutable_map{});
  if (!map) throw std::bad_alloc();
  return HashMap<String, Any>(HashMap_Generic(Any(instance_ptr{map})));
}

Union<Property, None> Property::cast(Any const& value) {
  if (!value.is_kind(ObjectType::INSTANCE)) return Union<Property, None>();
  auto* obj = static_cast<object_value_instance*>(value.get());
  if (obj->class_value() != internal::builtin_class(internal::builtin::PROPERTY))
    return Union<Property, None>();
  return Union<Property, None>(value);
}

}  // namespace quon
