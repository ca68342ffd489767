// The placeholder that stands in a class's tables for a member declared but
// not implemented. It knows its result type, accepts any arguments and
// answers every call with an Error. The member caches of a class never
// point at it.
#pragma once

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/handles.h"

namespace quon::internal {

class object_value_callable_abstract : public object_value_callable {
 public:
  using result_type_function = Type const& (*)();

  // `result_type` gives the result's type (a class's getType); null for Any.
  explicit object_value_callable_abstract(result_type_function result_of) noexcept
      : m_result_type(result_of) {}
  ~object_value_callable_abstract() override;

  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return true; }
  int parameter_count() const override { return parameter_count_from_signature(); }
  // The stored signature's result type, else the function's.
  Type result_type() const override;
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_callable_abstract(m_result_type));
  }
  // Any two placeholders are the same.
  bool is_same(object_value_callable const& other) const override;

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override;
  Any error_abstract() const;

 private:
  Type declared_result_type() const;

  result_type_function m_result_type;
};

// Whether the handle holds an abstract placeholder.
bool is_abstract_callable(Any const& callable) noexcept;

}  // namespace quon::internal
