// Callables that stand for members of a class: the getter of a property
// implemented by a method, the base of the field setters, and the connection
// that calls a method of a receiver when a signal fires. Their signatures
// are derived from the class that declares them.
#pragma once

#include <span>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/members/meta_key.h"

namespace quon::internal {

// Reads a property by calling the method of the key on the instance.
class object_value_getter_method : public object_value_callable {
 public:
  explicit object_value_getter_method(meta_method_untyped key) noexcept : m_key(key) {}
  ~object_value_getter_method() override;

  meta_method_untyped method_key() const noexcept { return m_key; }
  // [the method's result type, the declaring class's type]; Any where either
  // is unknown.
  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return 1; }
  Type result_type() const override;
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_getter_method(m_key));
  }
  bool is_same(object_value_callable const& other) const override;

 protected:
  Any call_span(std::span<Any const> args) override;

 private:
  meta_method_untyped m_key;
};

// The base of the callables that store a value into an instance field.
class object_value_setter_base : public object_value_callable {
 public:
  using type_getter = Type const& (*)();
  object_value_setter_base(meta_field_untyped field, type_getter value_type) noexcept
      : m_field(field), m_value_type(value_type) {}
  ~object_value_setter_base() override;

  meta_field_untyped field() const noexcept { return m_field; }
  type_getter value_type_getter() const noexcept { return m_value_type; }
  // [None, the declaring class's type, the field's or the declared value
  // type]; the names are "self" and "value".
  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return 2; }
  Type result_type() const override;
  // Setters of the same field are the same callable.
  bool is_same(object_value_callable const& other) const override;

 private:
  meta_field_untyped m_field;
  type_getter m_value_type;
};

// Calls the receiver's method of the key, without arguments, when called
// without arguments; holds the receiver strongly.
class object_value_signal_connection : public object_value_callable {
 public:
  object_value_signal_connection(Any receiver, meta_method<None> method) noexcept
      : m_receiver(std::move(receiver)), m_method(method) {}
  ~object_value_signal_connection() override;

  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return 0; }
  Type result_type() const override;
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_signal_connection(m_receiver, m_method));
  }
  // Never the same as any callable, itself included.
  bool is_same(object_value_callable const&) const override { return false; }

 protected:
  Any call_span(std::span<Any const> args) override;

 private:
  Any m_receiver;
  meta_method<None> m_method;
};

I_Callable<None> make_signal_connection(Any const& receiver, meta_method<None> method);

}  // namespace quon::internal
