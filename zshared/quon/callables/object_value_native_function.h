// The callable that binds a native function as a script member: a plain
// function over the argument handles, its parameter names and count. Two
// bindings of the same function are the same callable. An exception that
// escapes the function becomes the call's Error result.
#pragma once

#include <span>

#include "zshared/quon/callables/object_value_callable.h"

namespace quon::internal {

using native_body = Any (*)(std::span<Any const> args);

class object_value_native_function : public object_value_callable {
 public:
  // `parameter_names` is a text such as "self, part"; its names are the
  // parameters, all of any type.
  object_value_native_function(native_body body, char const* parameter_names) noexcept;
  ~object_value_native_function() override;

  void* as_pointer() const noexcept override { return reinterpret_cast<void*>(m_body); }
  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return m_parameters; }
  Type result_type() const override;
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_native_function(m_body, m_names));
  }
  bool is_same(object_value_callable const& other) const override;

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override;

 private:
  native_body m_body;
  char const* m_names;
  int m_parameters;
};

// A named binding; an independent one is called without the instance.
I_Callable_Generic make_native_function(char const* name, native_body body, char const* parameter_names,
                                        bool independent = false);

}  // namespace quon::internal
