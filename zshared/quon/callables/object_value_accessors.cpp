#include "zshared/quon/callables/object_value_accessors.h"

#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

// The declaring context when it is a class.
Union<Class_Generic, None> declaring_class(object_value_callable const& callable) {
  return Class_Generic::cast(callable.declaring_context());
}

}  // namespace

// ---- getter methods ---------------------------------------------------------------

object_value_getter_method::~object_value_getter_method() = default;

std::vector<Type> object_value_getter_method::generate_signature(std::vector<String>*) const {
  Union<Class_Generic, None> cls = declaring_class(*this);
  if (cls.empty()) return {Any::getType(), Any::getType()};
  return {result_type(), Type(Class_Generic(cls))};
}

Type object_value_getter_method::result_type() const {
  Union<Class_Generic, None> cls = declaring_class(*this);
  if (cls.empty()) return Any::getType();
  object_value_class* k = Class_Generic(cls).object();
  I_Callable_Generic const* method = k->find_method(m_key);
  if (!method) method = k->find_abstract_method(m_key);
  return method ? method->resultType() : Any::getType();
}

bool object_value_getter_method::is_same(object_value_callable const& other) const {
  auto const* o = dynamic_cast<object_value_getter_method const*>(&other);
  return o && o->m_key == m_key;
}

Any object_value_getter_method::call_span(std::span<Any const> args) {
  if (args.size() != 1) return object_value_callable::call_span(args);
  Union<I_Callable_Generic, None> method = method_of(args[0], m_key);
  if (method.empty()) return helpers::error_method_not_found(m_key.name(), args[0]);
  I_Callable_Generic fn(method);
  return fn.isIndependent() ? fn() : fn(args[0]);
}

// ---- setters ----------------------------------------------------------------------

object_value_setter_base::~object_value_setter_base() = default;

std::vector<Type> object_value_setter_base::generate_signature(std::vector<String>* names) const {
  if (names) *names = {String("self"), String("value")};
  Type declared = m_value_type ? m_value_type() : Any::getType();
  Union<Class_Generic, None> cls = declaring_class(*this);
  if (cls.empty()) return {None::getType(), Any::getType(), declared};
  object_value_class* k = Class_Generic(cls).object();
  int slot = k->find_field(m_field);
  if (slot >= 0) {
    Union<Type, None> field_type = k->fields()[static_cast<unsigned>(slot)].type();
    if (!field_type.empty()) declared = Type(field_type);
  }
  return {None::getType(), Type(Class_Generic(cls)), declared};
}

Type object_value_setter_base::result_type() const {
  return None::getType();
}

bool object_value_setter_base::is_same(object_value_callable const& other) const {
  auto const* o = dynamic_cast<object_value_setter_base const*>(&other);
  return o && o->m_field == m_field;
}

// ---- signal connections -----------------------------------------------------------

object_value_signal_connection::~object_value_signal_connection() = default;

std::vector<Type> object_value_signal_connection::generate_signature(std::vector<String>*) const {
  return {None::getType()};
}

Type object_value_signal_connection::result_type() const {
  return None::getType();
}

Any object_value_signal_connection::call_span(std::span<Any const> args) {
  if (!args.empty()) return error_arguments_count(static_cast<int>(args.size()));
  Union<I_Callable_Generic, None> method = method_of(m_receiver, m_method);
  if (method.empty() || method.is_kind(ObjectType::NONE))
    return helpers::error_method_not_found(m_method.name(), m_receiver);
  I_Callable_Generic fn(method);
  return fn.isIndependent() ? fn() : fn(m_receiver);
}

I_Callable<None> make_signal_connection(Any const& receiver, meta_method<None> method) {
  auto* connection = new object_value_signal_connection(receiver, method);
  if (!connection) throw std::bad_alloc();
  return I_Callable<None>(I_Callable_Generic(Any(instance_ptr{connection})));
}

}  // namespace quon::internal
