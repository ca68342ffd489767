// The placeholder that stands in a class's tables for a member declared but
// not implemented. It knows only its result type, made on demand by the
// function it was given; calling it gives an error. The member caches of a
// class never point at it.
#pragma once

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/handles.h"

namespace quon::internal {

class object_value_callable_abstract : public object_value_callable_fixed {
 public:
  // `result_type_function` is called without arguments; empty for an
  // untyped result.
  explicit object_value_callable_abstract(I_Callable_Generic result_type_function) noexcept
      : object_value_callable_fixed(true, 0), m_result_type_function(std::move(result_type_function)) {}
  ~object_value_callable_abstract() override;

  Any result_type() const override;
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_callable_abstract(m_result_type_function));
  }
  bool is_same(object_value_callable const& other) const override;

 protected:
  Any call_span(std::span<Any const> args) override;

 private:
  I_Callable_Generic m_result_type_function;
};

// Whether the handle holds an abstract placeholder.
bool is_abstract_callable(Any const& callable) noexcept;

}  // namespace quon::internal
