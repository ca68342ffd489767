#include "zshared/quon/members/field.h"

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/text_conversion.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/field_store.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace {

enum field_slot : unsigned {
  TYPE = 0,
  DOC = 1,
  PERSISTENT = 2,
  LOCAL = 3,
  VERSIONED = 4,
  INDEXED = 5,
  INITIAL_VALUE = 6,
  ANNOTATIONS = 7,
  INITIALIZER = 8,
  FIXED_INDEX = 9,
};

object_value_instance* instance_of(Any const& f) {
  return f.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(f.get()) : nullptr;
}

Any slot(Any const& f, field_slot s) {
  object_value_instance* i = instance_of(f);
  return i ? i->raw_field_unsafe(s) : Any();
}

void set_slot(Any const& f, field_slot s, Any value) {
  if (object_value_instance* i = instance_of(f)) i->set_raw_field_unsafe(s, std::move(value));
}

meta_property_untyped property_key(char const* name) {
  return meta_property_untyped(name);
}

// Stores the slot and tells the watchers that the property changed.
void store(Field const& f, field_slot s, Any value, char const* property) {
  set_slot(f, s, std::move(value));
  property_changed(f, property_key(property));
}

Union<Any, None> value_or_none(Any v) {
  return v.is_kind(ObjectType::NONE) ? Union<Any, None>() : Union<Any, None>(std::move(v));
}

object_value_hash_map* map_of(Any const& v) {
  return v.is_kind(ObjectType::HASH_MAP) ? static_cast<object_value_hash_map*>(v.get()) : nullptr;
}

}  // namespace

Field::Field() {
  object_value_instance* obj = object_value_instance::create(builtin_class(builtin::FIELD));
  if (!obj) throw std::bad_alloc();
  Any::operator=(Any(instance_ptr{obj}));
}

String Field::doc() const {
  return to_string(slot(*this, DOC));
}

void Field::setDoc(String doc) const {
  store(*this, DOC, std::move(doc), "doc");
}

void Field::setAnnotation(String name, Any value) const {
  if (name.length() == 0) return;
  Any map = slot(*this, ANNOTATIONS);
  if (object_value_hash_map* m = map_of(map)) {
    if (m->set(name, std::move(value))) property_changed(*this, property_key("annotations"));
    return;
  }
  immutable_map pairs;
  pairs.try_emplace(std::move(name), std::move(value));
  auto* made = object_value_hash_map::create(Any(String::getType()), Any(), std::move(pairs));
  if (!made) throw std::bad_alloc();
  Any stored = set_field_value_by_index_impl(*this, ANNOTATIONS, Any(instance_ptr{made}));
  if (!is_error_result(stored)) property_changed(*this, property_key("annotations"));
}

void Field::removeAnnotation(String const& name) const {
  if (name.length() == 0) return;
  object_value_hash_map* m = map_of(slot(*this, ANNOTATIONS));
  if (!m || !m->contains(name)) return;
  Any removed = m->remove(name);
  property_changed(*this, property_key("annotations"));
}

bool Field::hasAnnotation(String const& name) const {
  object_value_hash_map* m = map_of(slot(*this, ANNOTATIONS));
  return m && m->contains(name);
}

Union<Any, None> Field::annotationValue(String const& name) const {
  Any map = slot(*this, ANNOTATIONS);
  object_value_hash_map* m = map_of(map);
  return m ? value_or_none(m->get(name)) : Union<Any, None>();
}

HashMap<String, Any> Field::annotations() const {
  Any map = slot(*this, ANNOTATIONS);
  immutable_map pairs;
  if (object_value_hash_map* m = map_of(map)) pairs = m->copy_pairs_unsafe();
  auto* made = object_value_hash_map::create(Any(String::getType()), Any(), std::move(pairs));
  if (!made) throw std::bad_alloc();
  return HashMap<String, Any>(HashMap_Generic(Any(instance_ptr{made})));
}

Union<Any, None> Field::initialValue() const {
  return value_or_none(slot(*this, INITIAL_VALUE));
}
void Field::setInitialValue(Any value) const {
  store(*this, INITIAL_VALUE, std::move(value), "initialValue");
}
void Field::resetInitialValue() const {
  store(*this, INITIAL_VALUE, Any(), "initialValue");
}

Union<I_Callable_Generic, None> Field::initializer() const {
  Any v = slot(*this, INITIALIZER);
  return v.is_kind(ObjectType::NONE) ? Union<I_Callable_Generic, None>() : Union<I_Callable_Generic, None>(v);
}
void Field::setInitializer(I_Callable_Generic initializer) const {
  store(*this, INITIALIZER, std::move(initializer), "initializer");
}
void Field::resetInitializer() const {
  store(*this, INITIALIZER, Any(), "initializer");
}

#define QUON_FIELD_FLAG(getter, setter, which, property)     \
  bool Field::getter() const {                               \
    return slot(*this, which).get() == g_value_boolean_true; \
  }                                                          \
  void Field::setter(bool on) const {                        \
    store(*this, which, Any(on), property);                  \
  }
QUON_FIELD_FLAG(isIndexed, setIndexed, INDEXED, "indexed")
QUON_FIELD_FLAG(isLocal, setLocal, LOCAL, "local")
QUON_FIELD_FLAG(isPersistent, setPersistent, PERSISTENT, "persistent")
QUON_FIELD_FLAG(isVersioned, setVersioned, VERSIONED, "versioned")
#undef QUON_FIELD_FLAG

Union<Integer, None> Field::fixedIndex() const {
  Any v = slot(*this, FIXED_INDEX);
  return v.is_kind(ObjectType::INTEGER) ? Union<Integer, None>(v) : Union<Integer, None>();
}
void Field::setFixedIndex(Integer index) const {
  store(*this, FIXED_INDEX, std::move(index), "fixedIndex");
}
void Field::resetFixedIndex() const {
  store(*this, FIXED_INDEX, Any(), "fixedIndex");
}

Any Field::type_spec() const {
  return slot(*this, TYPE);
}

Union<Type, None> Field::type() const {
  Any spec = slot(*this, TYPE);
  if (spec.empty() || spec.is_kind(ObjectType::NONE)) return Union<Type, None>();
  if (is_type_object(spec)) return Union<Type, None>(spec);
  Any resolved;
  if (spec.is_kind(ObjectType::STRING)) {
    resolved = parse_type_text(String(spec));
  } else if (spec.is_kind(ObjectType::CALLABLE)) {
    I_Callable_Generic fn(spec);
    if (!fn.resultType().conformsTo(Type::getClass())) return Union<Type, None>();
    resolved = fn();
  } else {
    return Union<Type, None>();
  }
  if (!is_type_object(resolved)) resolved = Any();
  Any ignored = set_field_value_by_index_impl(*this, TYPE, resolved);
  return Union<Type, None>(resolved);
}

void Field::setType(Type type) const {
  store(*this, TYPE, std::move(type), "type");
}
void Field::setType(String type_text) const {
  store(*this, TYPE, std::move(type_text), "type");
}
void Field::setType(I_Callable_Generic type_function) const {
  store(*this, TYPE, std::move(type_function), "type");
}
void Field::resetType() const {
  store(*this, TYPE, Any(), "type");
}

Union<Field, None> Field::cast(Any const& value) {
  return Union<Field, None>(cast_to_class(value, builtin_class(builtin::FIELD)));
}

Type const& Field::getType() {
  static Type const t(builtin_class_handle(builtin::FIELD));
  return t;
}

Class_Generic const& Field::getClass() {
  static Class_Generic const cls = builtin_class_handle(builtin::FIELD);
  return cls;
}

}  // namespace quon
