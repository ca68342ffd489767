// Computed values: a function and its arguments whose outcome (a value, another
// pending computation or an error object) is produced on demand and cached.
// A DEFERRED value is always evaluated once, at the latest when its last
// strong reference goes.
#pragma once

#include <atomic>
#include <vector>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/small_vector.h"

namespace quon::internal {

class object_value_computed : public object_value {
 public:
  using Policy = Computed_Generic::Policy;

  object_value_computed(I_Callable_Generic function, small_vector<Any, 6>&& arguments, Type result_type,
                        Policy policy) noexcept;
  ~object_value_computed() override;
  ObjectType type() const noexcept override { return ObjectType::COMPUTED; }
  void on_release_last_strong() override;

  // The outcome; computed under the evaluation lock on first request.
  Any evaluate();
  Type source_result_type() const { return Type(m_result_type); }
  bool evaluated() const noexcept { return m_evaluated.load(std::memory_order_acquire); }
  bool requested() const noexcept { return m_requested.load(std::memory_order_acquire); }
  Policy policy() const noexcept { return m_policy; }

 private:
  small_vector<Any, 6> m_arguments;
  I_Callable_Generic m_function;
  Any m_extra;
  Any m_result_type;
  Policy m_policy;
  alignas(object_alignment) spinlock m_eval_lock;
  Any m_value;
  std::vector<Any> m_entries;
  std::atomic<bool> m_evaluated{false};
  std::atomic<bool> m_requested{false};
};

}  // namespace quon::internal
