#include "zshared/quon/callables/object_value_computed.h"

#include "zshared/quon/callables/object_value_callable.h"

namespace quon::internal {

object_value_computed::object_value_computed(I_Callable_Generic function, small_vector<Any, 6>&& arguments,
                                             Type result_type, Policy policy) noexcept
    : m_arguments(std::move(arguments)),
      m_function(std::move(function)),
      m_result_type(std::move(result_type)),
      m_policy(policy) {}

object_value_computed::~object_value_computed() {
  m_entries.clear();
  m_value = Any();
  m_result_type = Any();
  m_extra = Any();
  m_function = I_Callable_Generic();
  m_arguments.clear();
}

Any object_value_computed::evaluate() {
  if (evaluated()) return m_value;
  m_requested.store(true, std::memory_order_release);
  data_lock_guard guard(m_eval_lock);
  if (!evaluated()) {
    Any outcome;
    if (auto* fn = m_function.object()) outcome = fn->call_with(m_arguments.data(), m_arguments.size());
    m_value = std::move(outcome);
    m_evaluated.store(true, std::memory_order_release);
  }
  return m_value;
}

void object_value_computed::on_release_last_strong() {
  if (m_policy == Policy::DEFERRED && !evaluated()) {
    // Keep the object alive while its own evaluation runs.
    add_strong();
    Any outcome = evaluate();
    outcome = Any();
    if (!release_temporary_strong()) return;  // someone revived it meanwhile
  }
  destroy_and_release();
}

}  // namespace quon::internal
