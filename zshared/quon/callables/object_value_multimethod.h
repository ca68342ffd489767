// The overload set: several functions under one name. A call chooses the
// first overload, in the order they were added, that takes that many
// arguments and whose parameter types accept them; when none accepts them
// outright, the overloads of that count are tried in order and the first
// answer that is not a bad-argument error wins.
//
// Merging two sets takes both locks in address order, so two threads merging
// a pair of sets in opposite directions cannot deadlock, and adding a set to
// itself copies its overloads once without taking its lock twice.
#pragma once

#include <vector>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/spinlock.h"

namespace quon::internal {

class object_value_multimethod : public object_value_callable {
 public:
  object_value_multimethod() noexcept = default;
  ~object_value_multimethod() override;

  // Appends an overload, or every overload of another set in its order. An
  // overload already in the set (the same object) is not added again. The
  // set's doc and declaring context reach overloads that lack them.
  void add_function(I_Callable_Generic const& function);
  // A copy of the overloads, in order.
  std::vector<I_Callable_Generic> functions() const;
  std::size_t size() const;
  // A new set of the overloads that take an instance (dependent) or do not
  // (independent), with this set's name, doc and annotations, its own
  // independence and a signature generated anew; None when there is none.
  // A new independent set of this set's overloads, each called with
  // `instance` before its own arguments.
  I_Callable_Generic bind_instance(Any const& instance) const;
  Union<I_Callable_Generic, None> dependent_functions() const;
  Union<I_Callable_Generic, None> independent_functions() const;

  bool is_multimethod() const override { return true; }
  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override;
  int parameter_count() const override;
  Type result_type() const override;
  void set_doc(Any doc) override;
  void set_declaring_context(Any context) override;
  object_value_callable* clone() const override;
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override;

 private:
  // The candidates for a call of `count` arguments, in overload order.
  std::vector<I_Callable_Generic> candidates(std::size_t count) const;
  Union<I_Callable_Generic, None> subset(bool independent) const;

  mutable spinlock m_lock;
  std::vector<I_Callable_Generic> m_functions;
};

// A new callable that calls `function` with `instance` before the
// arguments it is given.
I_Callable_Generic bind_to_instance(I_Callable_Generic const& function, Any const& instance);
// A new empty overload set named `name`.
I_Callable_Generic make_overload_set(String const& name);
// The overload set behind the handle, or null.
object_value_multimethod* as_overload_set(Any const& callable) noexcept;

}  // namespace quon::internal
