#include "zshared/quon/members/parameter.h"

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/helpers/text_conversion.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace {

enum parameter_slot : unsigned { DOC = 0, NAME = 1, OPTIONAL = 2, TYPE = 3 };

object_value_instance* instance_of(Any const& p) {
  return p.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(p.get()) : nullptr;
}

Any slot(Any const& p, parameter_slot s) {
  object_value_instance* i = instance_of(p);
  return i ? i->raw_field_unsafe(s) : Any();
}

void set_slot(Any const& p, parameter_slot s, Any value) {
  if (object_value_instance* i = instance_of(p)) i->set_raw_field_unsafe(s, std::move(value));
}

}  // namespace

Parameter::Parameter(String name, Type type) {
  object_value_instance* obj = object_value_instance::create(builtin_class(builtin::PARAMETER));
  if (!obj) throw std::bad_alloc();
  Any::operator=(Any(instance_ptr{obj}));
  obj->set_raw_field_unsafe(NAME, std::move(name));
  obj->set_raw_field_unsafe(OPTIONAL, Any(false));
  obj->set_raw_field_unsafe(TYPE, std::move(type));
}

String Parameter::doc() const {
  return to_string(slot(*this, DOC));
}

void Parameter::setDoc(String doc) const {
  set_slot(*this, DOC, std::move(doc));
}

String Parameter::name() const {
  Any n = slot(*this, NAME);
  return n.is_kind(ObjectType::STRING) ? String(n) : String();
}

void Parameter::rename(String name) const {
  set_slot(*this, NAME, std::move(name));
}

Type Parameter::type() const {
  return Type(slot(*this, TYPE));
}

Parameter const& Parameter::setType(Type type) const {
  set_slot(*this, TYPE, std::move(type));
  return *this;
}

bool Parameter::isOptional() const {
  return slot(*this, OPTIONAL).get() == g_value_boolean_true;
}

Parameter const& Parameter::setOptional(bool optional) const {
  set_slot(*this, OPTIONAL, Any(optional));
  return *this;
}

bool Parameter::isEllipsis() const {
  Type t = type();
  if (t.empty()) return false;
  Union<Class_Generic, None> cls = t.toClass();
  if (cls.empty()) return false;
  object_value_class const* ellipsis = builtin_class(builtin::ELLIPSIS);
  object_value_class const* k = Class_Generic(cls).object();
  return k == ellipsis || k->is_ancestor(ellipsis);
}

Union<Parameter, None> Parameter::cast(Any const& value) {
  return Union<Parameter, None>(cast_to_class(value, builtin_class(builtin::PARAMETER)));
}

Type const& Parameter::getType() {
  static Type const t(builtin_class_handle(builtin::PARAMETER));
  return t;
}

Class_Generic const& Parameter::getClass() {
  static Class_Generic const cls = builtin_class_handle(builtin::PARAMETER);
  return cls;
}

namespace internal {

Ordering parameter_compare(Parameter const& self, Any const& other) {
  Union<Parameter, None> cast = Parameter::cast(other);
  if (cast.empty()) {
    auto a = reinterpret_cast<uintptr_t>(self.get()), b = reinterpret_cast<uintptr_t>(other.get());
    return a < b ? Ordering::LESS : (a > b ? Ordering::GREATER : Ordering::EQUAL);
  }
  Parameter o(cast);
  for (parameter_slot s : {NAME, OPTIONAL, TYPE}) {
    int c = compare_objects_value(slot(self, s), slot(o, s));
    if (c != 0) return static_cast<Ordering>(c);
  }
  return Ordering::EQUAL;
}

}  // namespace internal
}  // namespace quon
