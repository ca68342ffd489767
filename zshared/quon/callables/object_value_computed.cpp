#include "zshared/quon/callables/object_value_computed.h"

#include <chrono>
#include <exception>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/watchers.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/helpers/thread_pool.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/main_thread.h"
#include "zshared/quon/types/type_internal.h"

namespace quon::internal {

namespace {

// Whether a change message of a watched object makes the kept value stale:
// every change of data, of a member's value or of the object's existence;
// not a new or changed method or class member, nor the history, transaction
// and user notices.
bool invalidates(int64_t id) {
  if (id <= 0) return false;
  if (id == int64_t(MessageId::CLASS_EXTENDED) || id == int64_t(MessageId::METHOD_CHANGED)) return false;
  return id <= int64_t(MessageId::HISTORY_ADD_REVISION);
}

// The watcher a CACHED value gives each watched object: it holds the value
// only weakly, so watching keeps nothing alive.
class object_value_computed_watcher final : public object_value_callable_fixed {
 public:
  explicit object_value_computed_watcher(Any weak) noexcept
      : object_value_callable_fixed(false, 1), m_weak(std::move(weak)) {}
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 protected:
  Any call_span(std::span<Any const> args) override {
    if (args.size() != 1) return object_value_callable::call_span(args);
    Any const& message = args[0];
    if (!message.is_kind(ObjectType::INTEGER) || !invalidates(Integer(message).value())) return Any();
    Any target = static_cast<object_value_weak_ref*>(m_weak.get())->resolve();
    if (target.is_kind(ObjectType::COMPUTED)) static_cast<object_value_computed*>(target.get())->invalidate();
    return Any();
  }

 private:
  Any m_weak;
};

// Kinds whose objects never change, so there is nothing to watch on them.
bool never_changes(Any const& value) {
  if (value.empty() || value.get()->is_immortal()) return true;
  switch (value.get()->type()) {
    case ObjectType::BOOLEAN:
    case ObjectType::BYTE_ARRAY:
    case ObjectType::FLOAT:
    case ObjectType::INTEGER:
    case ObjectType::NONE:
    case ObjectType::STRING:
    case ObjectType::UNDEFINED:
      return true;
    default:
      return false;
  }
}

// Calls the callback of an asynchronous evaluation with the value, or with
// nothing when it takes no parameter; its answer is dropped.
void call_back(Any const& callback, Any const& value) {
  if (callback.empty() || callback.is_kind(ObjectType::NONE)) return;
  I_Callable_Generic fn(callback);
  Any answer = fn.parameterCount() != 0 ? fn(value) : fn();
}

// The task an asynchronous evaluation queues: it keeps the value alive
// until it has run or the pool has dropped it.
class object_value_computed_task final : public object_value_callable_fixed {
 public:
  object_value_computed_task(Any computed, Any callback) noexcept
      : object_value_callable_fixed(false, 0),
        m_computed(std::move(computed)),
        m_callback(std::move(callback)) {}
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 protected:
  Any call_span(std::span<Any const> args) override {
    if (!args.empty()) return object_value_callable::call_span(args);
    Any value = static_cast<object_value_computed*>(m_computed.get())->evaluate();
    call_back(m_callback, value);
    return None::value();
  }

 private:
  Any m_computed;
  Any m_callback;
};

// The name of a callable object or a class; other callables have none.
String name_of_callable(Any const& function) {
  if (function.is_kind(ObjectType::CALLABLE) || function.is_kind(ObjectType::CLASS))
    return I_Callable_Generic(function).name();
  return String();
}

// A new strong handle on the object.
Any handle_of(object_value* object) {
  object->add_strong();
  return Any(instance_ptr{object});
}

}  // namespace

Any computed_recursion_error() {
  static Error const shared{String("Recursion detected!")};
  return shared;
}

object_value_computed::object_value_computed(Any value)
    : m_result_type(type_of_value(value)), m_policy(Policy::LAZY), m_value(std::move(value)) {
  m_evaluated.store(true, std::memory_order_relaxed);
  m_requested.store(true, std::memory_order_relaxed);
}

object_value_computed::object_value_computed(I_Callable_Generic function, small_vector<Any, 6>&& arguments,
                                             Type result_type, Policy policy)
    : m_arguments(std::move(arguments)),
      m_function(std::move(function)),
      m_result_type(std::move(result_type)),
      m_policy(policy) {
  String name = name_of_callable(m_function);
  if (name.length() != 0) m_name = std::move(name);
}

object_value_computed::~object_value_computed() {
  for (auto& [target, watcher] : m_subscriptions)
    target.get()->unwatch(I_Callable<None>(I_Callable_Generic(watcher)));
  m_subscriptions.clear();
  m_value = Any();
  m_result_type = Any();
  m_name = Any();
  m_function = I_Callable_Generic();
  m_arguments.clear();
}

bool object_value_computed::read_value(Any& out) const {
  if (!evaluated()) return false;
  if (m_policy != Policy::CACHED) {
    out = m_value;  // set once, before the flag, and never again
    return true;
  }
  data_lock_guard guard(data_spinlock());
  if (!m_evaluated.load(std::memory_order_relaxed)) return false;
  out = m_value;
  return true;
}

Any object_value_computed::evaluate() {
  Any value;
  if (read_value(value)) return value;
  m_requested.store(true, std::memory_order_release);
  for (;;) {
    std::unique_lock<std::mutex> gate(m_gate);
    if (read_value(value)) return value;
    if (m_evaluation.try_lock()) {
      {
        data_lock_guard guard(data_spinlock());
        m_evaluating_thread = std::this_thread::get_id();
      }
      gate.unlock();
      return run_evaluation();
    }
    bool recursive;
    {
      data_lock_guard guard(data_spinlock());
      recursive = m_evaluating_thread == std::this_thread::get_id();
    }
    gate.unlock();
    if (recursive) return computed_recursion_error();
    wait_for_running();
    // The evaluation that ran may have kept nothing (an invalidation came
    // while it ran, or its source failed): look again, and evaluate anew.
  }
}

void object_value_computed::wait_for_running() {
  if (is_main_thread()) {
    while (!m_evaluation.try_lock()) g_yield();
  } else {
    m_evaluation.lock();
  }
  m_evaluation.unlock();
}

void object_value_computed::subscribe_unsafe(Any const& target) {
  if (never_changes(target)) return;
  for (auto const& [watched, watcher] : m_subscriptions)
    if (watched.same_object(target)) return;
  Any watcher = m_subscriptions.empty() ? Any() : m_subscriptions.front().second;
  if (watcher.empty()) {
    auto* weak = new object_value_weak_ref(handle_of(this));
    if (!weak) throw std::bad_alloc();
    Any held_weak(instance_ptr{weak});
    auto* made = new object_value_computed_watcher(std::move(held_weak));
    if (!made) throw std::bad_alloc();
    watcher = Any(instance_ptr{made});
  }
  target.get()->watch(I_Callable<None>(I_Callable_Generic(watcher)));
  m_subscriptions.emplace_back(target, std::move(watcher));
}

Any object_value_computed::run_evaluation() {
  struct release_evaluation {
    object_value_computed& self;
    ~release_evaluation() {
      {
        data_lock_guard guard(self.data_spinlock());
        self.m_evaluating_thread = std::thread::id();
      }
      self.m_evaluation.unlock();
    }
  } release{*this};

  I_Callable_Generic function;
  small_vector<Any, 6> arguments;
  uint64_t generation;
  bool watch_now = false;
  {
    data_lock_guard guard(data_spinlock());
    if (m_policy == Policy::CACHED) {
      function = m_function;
      arguments = m_arguments;
      watch_now = !m_watched;
      m_watched = true;
    } else {
      function = std::move(m_function);
      m_function = I_Callable_Generic();
      arguments = std::move(m_arguments);
      m_arguments.clear();
    }
    generation = m_generation;
  }
  // Only the evaluating thread touches the subscriptions; watching takes
  // the watched object's own lock, so it runs outside this one's.
  if (watch_now) {
    subscribe_unsafe(function);
    for (Any const& argument : arguments) subscribe_unsafe(argument);
  }
  Type result_type = function.empty() ? Type() : function.resultType();
  {
    Any old;
    data_lock_guard guard(data_spinlock());
    old = std::exchange(m_result_type, std::move(result_type));
  }

  Any outcome;
  try {
    if (function.empty())
      outcome = Any();
    else if (arguments.size() > 12)
      outcome = function.errorTooManyArguments();
    else
      outcome = function.call_n(arguments.data(), static_cast<unsigned>(arguments.size()));
  } catch (...) {
    // The request gets the exception; the value stays pending with its
    // source in place, so that a later request calls again.
    if (m_policy != Policy::CACHED) {
      data_lock_guard guard(data_spinlock());
      m_function = std::move(function);
      m_arguments = std::move(arguments);
    }
    throw;
  }

  Any replaced;
  {
    data_lock_guard guard(data_spinlock());
    if (m_policy != Policy::CACHED || generation == m_generation) {
      replaced = std::exchange(m_value, outcome);
      m_evaluated.store(true, std::memory_order_release);
    }
  }
  return outcome;
}

void object_value_computed::evaluate_async(Any const& callback) {
  evaluate_async(callback, thread_pool::instance());
}

void object_value_computed::evaluate_async(Any const& callback, thread_pool& pool) {
  Any value;
  if (read_value(value)) {
    call_back(callback, value);
    return;
  }
  m_requested.store(true, std::memory_order_release);
  String task_name = name();
  if (task_name.length() == 0 && !callback.empty() && !callback.is_kind(ObjectType::NONE))
    task_name = name_of_callable(callback);
  auto* task = new object_value_computed_task(handle_of(this), callback);
  if (!task) throw std::bad_alloc();
  Any held(instance_ptr{task});
  pool.add_task(I_Callable<Any>(I_Callable_Generic(std::move(held))), std::move(task_name));
}

void object_value_computed::invalidate() {
  if (m_policy != Policy::CACHED) return;
  Any dropped;
  bool cleared = false;
  {
    data_lock_guard guard(data_spinlock());
    ++m_generation;
    if (m_evaluated.load(std::memory_order_relaxed)) {
      m_evaluated.store(false, std::memory_order_release);
      dropped = std::move(m_value);
      m_value = Any();
      cleared = true;
    }
  }
  if (cleared) notify(message_value(MessageId::MAP_CLEARED), Any());
}

bool object_value_computed::wait_for(int milliseconds) const {
  auto const start = std::chrono::steady_clock::now();
  bool const main = is_main_thread();
  while (!evaluated()) {
    if (milliseconds > 0) {
      auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (elapsed.count() >= milliseconds) return evaluated();
    }
    if (main)
      g_yield();
    else
      std::this_thread::sleep_for(std::chrono::nanoseconds(100));
  }
  return true;
}

Any object_value_computed::source_func() const {
  data_lock_guard guard(data_spinlock());
  return m_function;
}

Any object_value_computed::source_args() const {
  small_vector<Any, 6> copies;
  {
    data_lock_guard guard(data_spinlock());
    if (m_function.empty()) return Any();
    copies = m_arguments;
  }
  return List_Generic::create(std::move(copies), Any::getType());
}

Type object_value_computed::source_result_type() const {
  I_Callable_Generic function;
  Any recorded;
  {
    data_lock_guard guard(data_spinlock());
    function = m_function;
    recorded = m_result_type;
  }
  if (!function.empty()) return function.resultType();
  if (!recorded.empty()) return Type(recorded);
  return Any::getType();
}

String object_value_computed::name() const {
  return m_name.is_kind(ObjectType::STRING) ? String(m_name) : String();
}

void object_value_computed::on_release_last_strong() {
  if (m_policy == Policy::DEFERRED && !evaluated()) {
    // Keep the object alive while its own evaluation runs.
    add_strong();
    try {
      Any outcome = evaluate();
    } catch (...) {
      // The last holder has gone: there is nobody left to give a native
      // failure of the source to, and a release must not throw.
    }
    if (!release_temporary_strong()) return;  // someone revived it meanwhile
  }
  destroy_and_release();
}

}  // namespace quon::internal
