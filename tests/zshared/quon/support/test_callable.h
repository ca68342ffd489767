// A callable object over a native function, and a bare class, for tests of
// the object core.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::testing {

class lambda_callable : public internal::object_value_callable {
 public:
  using body_t = std::function<Any(std::span<Any const>)>;
  lambda_callable(int parameters, body_t body) : m_parameters(parameters), m_body(std::move(body)) {}
  std::vector<Type> generate_signature(std::vector<String>*) const override {
    std::vector<Type> types{result_type()};
    for (int i = 0; i < m_parameters; ++i) types.push_back(Any::getType());
    return types;
  }
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return m_parameters; }
  Type result_type() const override { return m_result_type; }
  void set_result_type(Type type) { m_result_type = std::move(type); }
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override { return m_body(args); }

 private:
  int m_parameters;
  body_t m_body;
  Type m_result_type;
};

inline I_Callable_Generic make_callable(int parameters, lambda_callable::body_t body) {
  return I_Callable_Generic(Any(internal::instance_ptr{new lambda_callable(parameters, std::move(body))}));
}

// A callable of no parameters that answers v.
inline I_Callable_Generic returning(int v) {
  return make_callable(0, [v](std::span<Any const>) { return Any(v); });
}

// A new class with no members or parents.
inline Class_Generic new_class(char const* name) {
  return Class_Generic(Any(internal::instance_ptr{new internal::object_value_class(String(name))}));
}

// A new class kept for the life of the process: a class and its class type
// hold each other, as classes registered in modules do.
inline Class_Generic kept_class(char const* name) {
  static auto* kept = new std::vector<Class_Generic>;
  kept->push_back(new_class(name));
  return kept->back();
}

// A new class derived from `parent`, kept as above.
inline Class_Generic kept_class(char const* name, Class_Generic const& parent) {
  Class_Generic cls = kept_class(name);
  cls.object()->add_parent_unsafe(parent);
  parent.object()->add_child(cls.object());
  return cls;
}

}  // namespace quon::testing
