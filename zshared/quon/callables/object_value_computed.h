// Computed values: a function and its arguments whose outcome (a value, another
// pending computation or an error object) is produced on demand and kept.
//
// Locks, taken in this order only: the start gate (a mutex held for a few
// instructions while an evaluation is claimed), the evaluation mutex (held by
// the thread that runs the source call, for the whole call), the data spin
// lock (short reads and exchanges of the fields). No lock is ever held from
// one thread to another: an asynchronous evaluation only queues a task, and
// a request that comes before the task runs claims the evaluation itself, so
// a pool whose workers all wait cannot hang on tasks queued behind them.
//
// A request that finds the evaluation running waits for the evaluation mutex
// (the main thread polls it and runs the yield hook between polls) and then
// looks again; a request from the evaluating thread itself is the recursion
// error. The evaluated and requested flags are written with release and read
// with acquire, the value before the flag.
//
// CACHED values keep their function and arguments, watch them, and forget
// their value on a change. Every invalidation advances a generation, and an
// evaluation that began in an older generation hands its result to its
// requester without keeping it, so a change made while the function runs is
// never hidden by a stale value. A CACHED value is read under the data lock;
// the values of the other policies never change once set and are read
// without one. A DEFERRED value is always evaluated once, at the latest when
// its last strong reference goes.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/small_vector.h"

namespace quon::internal {

class thread_pool;

class object_value_computed : public object_value {
 public:
  using Policy = Computed_Generic::Policy;

  // An evaluated value, LAZY, with no source.
  explicit object_value_computed(Any value);
  // A pending value; `result_type` is recorded as the source's result type
  // until the function is asked at the first evaluation.
  object_value_computed(I_Callable_Generic function, small_vector<Any, 6>&& arguments, Type result_type,
                        Policy policy);
  ~object_value_computed() override;
  ObjectType type() const noexcept override { return ObjectType::COMPUTED; }
  void on_release_last_strong() override;

  // The outcome, computed first when needed; "Recursion detected!" for a
  // request made by the evaluation itself. A native exception of the source
  // call passes on, leaving the value pending and the function in place.
  Any evaluate();
  // Evaluates on the worker pool (the object system's unless another is
  // given), then calls the callback (empty or None for none) with the value,
  // or without arguments when it takes none. On an evaluated value the
  // callback runs here, at once. A task the pool drops leaves the value
  // pending, as if it had never been asked for asynchronously.
  void evaluate_async(Any const& callback);
  void evaluate_async(Any const& callback, thread_pool& pool);
  // Forgets the value of a CACHED value and tells its watchers with
  // MAP_CLEARED; nothing for the other policies.
  void invalidate();
  // Waits until the value is evaluated or `milliseconds` have passed (0 or
  // less: no limit); starts nothing. True when evaluated.
  bool wait_for(int milliseconds) const;

  // The source function and a new list of the arguments while the function
  // is held; empty otherwise.
  Any source_func() const;
  Any source_args() const;
  // The function's result type while it is held, else the recorded one,
  // else Any.
  Type source_result_type() const;
  // The source function's name, taken at creation; empty when it had none.
  String name() const;
  bool evaluated() const noexcept { return m_evaluated.load(std::memory_order_acquire); }
  bool requested() const noexcept { return m_requested.load(std::memory_order_acquire); }
  Policy policy() const noexcept { return m_policy; }

 private:
  // The kept value when evaluated; false when it is not (any more).
  bool read_value(Any& out) const;
  // Runs the source call; the caller holds the evaluation mutex, which is
  // released here on every path.
  Any run_evaluation();
  // Blocks until the running evaluation ends.
  void wait_for_running();
  void subscribe_unsafe(Any const& target);

  small_vector<Any, 6> m_arguments;
  I_Callable_Generic m_function;
  Any m_name;
  Any m_result_type;
  Policy m_policy;
  std::mutex m_gate;
  std::mutex m_evaluation;
  Any m_value;
  std::thread::id m_evaluating_thread;
  uint64_t m_generation = 0;
  bool m_watched = false;
  // The watched objects and the watcher given to each.
  std::vector<std::pair<Any, Any>> m_subscriptions;
  std::atomic<bool> m_evaluated{false};
  std::atomic<bool> m_requested{false};
};

// The shared "Recursion detected!" error.
Any computed_recursion_error();

}  // namespace quon::internal
