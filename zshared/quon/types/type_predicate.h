// The predicates that type objects hold in their "_predicate" slot: callables
// of one argument that answer the shared true or false object. Each owns
// copies of what it tests against; none reports itself the same as another
// callable.
#pragma once

#include <span>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/small_vector.h"

namespace quon::internal {

struct predicate_data {
  small_vector<Any, 6> classes;
  small_vector<Any, 6> callables;
  small_vector<Any, 6> types;
  small_vector<Any, 6> values;
  Any first;
  Any second;
  uint64_t mark = 0;
};

using predicate_test = bool (*)(predicate_data const& data, Any const& value);

class object_value_type_predicate : public object_value_callable {
 public:
  object_value_type_predicate(predicate_test accepts, predicate_data&& captured) noexcept
      : m_test(accepts), m_data(std::move(captured)) {}
  ~object_value_type_predicate() override;

  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return 1; }
  Type result_type() const override;
  object_value_callable* clone() const override;
  bool is_same(object_value_callable const&) const override { return false; }
  predicate_data const& data() const noexcept { return m_data; }
  predicate_test test_function() const noexcept { return m_test; }
  bool test(Any const& value) const { return m_test(m_data, value); }

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override;

 private:
  predicate_test m_test;
  predicate_data m_data;
};

I_Callable<Boolean> make_predicate(predicate_test test, predicate_data&& data);

// The common tests.
bool test_class(predicate_data const& data, Any const& value);          // class_matches of `first`
bool test_value(predicate_data const& data, Any const& value);          // equal to `first`
bool test_call(predicate_data const& data, Any const& value);           // `first` answers true
bool test_union_classes(predicate_data const& data, Any const& value);  // some class matches
bool test_union(predicate_data const& data, Any const& value);
bool test_intersection_classes(predicate_data const& data, Any const& value);
bool test_intersection(predicate_data const& data, Any const& value);
bool test_difference(predicate_data const& data, Any const& value);  // `first` and not `second`
bool test_true(predicate_data const& data, Any const& value);
bool test_false(predicate_data const& data, Any const& value);
bool test_instance_mark(predicate_data const& data, Any const& value);  // unwrapped, class carries `mark`

}  // namespace quon::internal
