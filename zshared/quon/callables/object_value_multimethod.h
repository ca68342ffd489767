// The overload set: several functions under one name. A call chooses the
// first overload, in the order they were added, that takes that many
// arguments and whose parameter types accept them; when none accepts them
// outright, the overloads of that count are tried in order and the first
// answer that is not a bad-argument error wins.
//
// The set keeps its doc, defaults, declaring context and stored signature in
// step with its overloads: what is set on the set reaches the overloads that
// lack it. From the overloads it derives one combined parameter list (types
// and names) and the dispatch table, rebuilt lazily after every addition.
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
  // A set whose result type is `result_type` whatever its overloads give;
  // None leaves it to be derived from the overloads.
  explicit object_value_multimethod(Union<Type, None> result_type) noexcept;
  ~object_value_multimethod() override;

  // Appends an overload, or every overload of another set in its order. An
  // overload already in the set (the same object) is not added again. The
  // set's defaults, doc, declaring context and signature text reach
  // overloads that lack them.
  void add_function(I_Callable_Generic const& function);
  // A copy of the overloads, in order.
  std::vector<I_Callable_Generic> functions() const;
  std::size_t size() const;
  // A new independent set of this set's overloads, each called with
  // `instance` before its own arguments.
  I_Callable_Generic bind_instance(Any const& instance) const;
  // A new set of the overloads that take an instance (dependent) or do not
  // (independent), with this set's name, doc and annotations, its own
  // independence and a signature generated anew; None when there is none.
  Union<I_Callable_Generic, None> dependent_functions() const;
  Union<I_Callable_Generic, None> independent_functions() const;
  bool has_dependent_functions() const;
  bool has_independent_functions() const;

  bool is_multimethod() const override { return true; }
  // The result type, then the combined parameter types; the names of a
  // position are the distinct names the overloads give it, joined with "_".
  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override;
  int parameter_count() const override;
  Type result_type() const override;
  void set_defaults(std::vector<Any> defaults) override;
  void set_doc(Any doc) override;
  void set_declaring_context(Any context) override;
  void set_declaring_context_unsafe(Any context) override;
  void set_signature_stored_unsafe(Any signature) override;
  object_value_callable* clone() const override;
  bool is_same(object_value_callable const& other) const override { return &other == this; }

  // Helpers that hand a value down to one overload that lacks it.
  static void update_child_defaults(Any const& function, std::vector<Any> const& defaults);
  static void update_child_doc(Any const& function, String const& doc);
  static void update_child_declaring_context(Any const& function, Any const& context);
  static void update_child_signature(Any const& function, Any const& signature);

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override;

 private:
  // One overload callable with a given number of arguments, with the type
  // that each argument must match (an empty type accepts everything).
  struct overload_candidate {
    I_Callable_Generic function;
    std::vector<Type> checks;
  };
  struct multimethod_data {
    std::vector<I_Callable_Generic> functions;
    bool has_variadic = false;
    std::vector<Type> parameter_types;
    std::vector<std::vector<String>> names;  // the distinct names per position
    Type result_type;
    bool valid = false;
    std::vector<std::vector<overload_candidate>> candidates_by_count;
    // Overloads of an unknown parameter count, tried for the counts that no
    // listed overload takes.
    std::vector<I_Callable_Generic> open_ended;
  };

  // Rebuilds `data` from its overloads; runs without m_lock, since the
  // overloads' signatures and types may be script code that calls this set.
  void update_data(multimethod_data& data) const;
  // Makes the dispatch data current: rebuilt from a snapshot of the
  // overloads outside the lock, installed when no overload came meanwhile.
  void ensure_data() const;
  Union<I_Callable_Generic, None> subset(bool independent) const;
  // A new set made like this one (base state copied, signature cleared) that
  // holds `functions`.
  I_Callable_Generic derived_set(std::vector<I_Callable_Generic> functions, bool independent) const;

  mutable spinlock m_lock;
  mutable multimethod_data m_data;
  // Advanced by every change of the overloads, under m_lock.
  mutable uint64_t m_generation = 0;
  // Defaults given to the set itself, as opposed to those the rebuild
  // derives; only these are handed down to overloads.
  mutable bool m_own_defaults = false;
};

// A new callable that calls `function` with `instance` before the
// arguments it is given.
I_Callable_Generic bind_to_instance(I_Callable_Generic const& function, Any const& instance);
// A new empty overload set named `name`.
I_Callable_Generic make_overload_set(String const& name);
// The overload set behind the handle, or null.
object_value_multimethod* as_overload_set(Any const& callable) noexcept;

}  // namespace quon::internal
