// A callable with some of its arguments fixed ahead of the call: positional
// values that come before the caller's own, and values by parameter name for
// the parameters the caller leaves out. The callable it was made from stays
// as it was; with nothing fixed the new callable forwards every call.
#pragma once

#include <utility>
#include <vector>

#include "zshared/quon/callables/object_value_callable.h"

namespace quon::internal {

class object_value_bound_arguments final : public object_value_callable {
 public:
  using named_values = std::vector<std::pair<String, Any>>;

  object_value_bound_arguments(I_Callable_Generic target, std::vector<Any> positional, named_values named);

  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return m_target.hasVariadicParameters(); }
  int parameter_count() const override;
  Type result_type() const override { return m_target.resultType(); }
  object_value_callable* clone() const override;
  bool is_same(object_value_callable const& other) const override;

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override;

 private:
  I_Callable_Generic m_target;
  std::vector<Any> m_positional;
  named_values m_named;
};

// Appends to `arguments` the values of the parameters after them: a named
// value, else the parameter's default; up to the last parameter that has a
// named value, or up to the last parameter of all. A parameter left without
// either gives the Error "Unable to get value for: <name>", else the result
// is empty.
Any fill_named_arguments(I_Callable_Generic const& target, std::vector<Any>& arguments,
                         object_value_bound_arguments::named_values const& named, bool every_parameter);

// A new callable over `target` with the values fixed; an empty handle for an
// empty target. The new callable takes the target's name and doc, and is
// independent once a value stands in for the target's instance.
I_Callable_Generic bind_arguments(I_Callable_Generic const& target, std::vector<Any> positional,
                                  object_value_bound_arguments::named_values named);

}  // namespace quon::internal
