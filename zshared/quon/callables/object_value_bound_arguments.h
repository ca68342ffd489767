// Bound callables: a callable (the target, never changed) with leading
// positional values, values by parameter name, or a result type fixed ahead
// of the call. Binding never fails; mismatches show when the bound callable
// is called.
//
// The positional and named kinds are independent (a method lookup calls them
// without an instance) and report the target's name, doc and declaring
// context unless given their own; their signatures are worked out from the
// target's on every request. The result-type kind copies the target's doc
// and defaults and stores its signature once, when it is made.
#pragma once

#include <utility>
#include <vector>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/small_vector.h"

namespace quon::internal {

// What the positional and named kinds share: the target and the fallbacks
// to its descriptive data.
class object_value_bound_base : public object_value_callable {
 public:
  explicit object_value_bound_base(I_Callable_Generic target) noexcept : m_target(std::move(target)) {
    set_independent(true);
  }
  I_Callable_Generic const& target() const noexcept { return m_target; }

  Any declaring_context() const override;
  Any doc() const override;
  String name() const override;
  Signature signature() const override;
  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return m_target.hasVariadicParameters(); }
  Type result_type() const override { return m_target.resultType(); }

 protected:
  bool check_generated_signature() const override { return false; }
  // The signature as the binding presents it.
  virtual Signature bound_signature() const = 0;

  I_Callable_Generic m_target;
};

// One or several leading positional values (the single-value kind and the
// several-values kind are told apart for sameness).
class object_value_bind_args final : public object_value_bound_base {
 public:
  object_value_bind_args(I_Callable_Generic target, small_vector<Any, 6> values, bool single) noexcept
      : object_value_bound_base(std::move(target)), m_values(std::move(values)), m_single(single) {}

  int parameter_count() const override;
  object_value_callable* clone() const override;
  bool is_same(object_value_callable const& other) const override;
  small_vector<Any, 6> const& values() const noexcept { return m_values; }

 protected:
  Signature bound_signature() const override;
  Any call_span(std::span<Any const> args) override;

 private:
  small_vector<Any, 6> m_values;
  bool m_single;
};

// Values by parameter name; each name once, the first given wins.
class object_value_bind_named_args final : public object_value_bound_base {
 public:
  using named_values = std::vector<std::pair<String, Any>>;
  object_value_bind_named_args(I_Callable_Generic target, named_values named) noexcept
      : object_value_bound_base(std::move(target)), m_named(std::move(named)) {}

  int parameter_count() const override;
  object_value_callable* clone() const override;
  bool is_same(object_value_callable const& other) const override;

 protected:
  Signature bound_signature() const override;
  Any call_span(std::span<Any const> args) override;

 private:
  Any const* named_value(String const& name) const;
  named_values m_named;
};

// Every result of the target must match the bound type, else the call
// gives "A result doesn't match to binded result type: {} - {}.".
class object_value_bind_result_type final : public object_value_callable {
 public:
  object_value_bind_result_type(I_Callable_Generic target, Type type);

  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return m_target.hasVariadicParameters(); }
  int parameter_count() const override { return m_target.parameterCount(); }
  Type result_type() const override { return m_type; }
  object_value_callable* clone() const override;
  bool is_same(object_value_callable const& other) const override;

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override;

 private:
  I_Callable_Generic m_target;
  Type m_type;
};

using named_values = object_value_bind_named_args::named_values;

// Appends to `arguments` the values of the target's parameters after them:
// a named value, else the parameter's default, up to the last parameter
// that has a named value (every parameter when `every_parameter`). A
// parameter left without either gives "<prefix>Unable to get value for:
// <name>.", else the result is empty.
Any fill_named_arguments(I_Callable_Generic const& target, std::vector<Any>& arguments,
                         named_values const& named, bool every_parameter);

// The kinds made over `target`; an empty target gives an empty handle.
I_Callable_Generic bind_positional(I_Callable_Generic const& target, small_vector<Any, 6> values,
                                   bool single);
I_Callable_Generic bind_named(I_Callable_Generic const& target, named_values named);
I_Callable_Generic bind_result_type(I_Callable_Generic const& target, Type type);

}  // namespace quon::internal
