#include "zshared/quon/helpers/thread_pool.h"

#include <system_error>
#include <utility>

namespace quon::internal {

thread_pool::thread_pool(int threads) {
  m_workers.reserve(threads > 0 ? static_cast<std::size_t>(threads) : 0);
  try {
    for (int i = 0; i < threads; ++i) m_workers.emplace_back([this] { worker_loop(); });
  } catch (...) {
    // The workers started so far must not outlive a pool that never was.
    stop();
    throw;
  }
}

thread_pool::~thread_pool() {
  stop();
}

thread_pool& thread_pool::instance() {
  // Never destroyed: workers may still be inside a task when the process
  // ends, and a destructor run at exit would join them.
  static thread_pool* const pool = new thread_pool(default_threads);
  return *pool;
}

void thread_pool::add_task(I_Callable<Any> task, String name) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stopping) return;  // task and name are released as the arguments go
    m_tasks.push_back(std::move(task));
    m_names.push_back(std::move(name));
    m_scheduled.fetch_add(1, std::memory_order_acq_rel);
  }
  m_wake.notify_one();
}

void thread_pool::stop() {
  std::deque<I_Callable<Any>> dropped;
  std::deque<String> dropped_names;
  std::vector<std::thread> workers;
  bool own_worker = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
    dropped.swap(m_tasks);
    dropped_names.swap(m_names);
    m_scheduled.store(0, std::memory_order_release);
    for (std::thread const& worker : m_workers)
      if (worker.get_id() == std::this_thread::get_id()) own_worker = true;
    // A worker cannot join itself: the workers stay for a stop from outside.
    if (!own_worker) workers.swap(m_workers);
  }
  m_wake.notify_all();
  if (own_worker) throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  // The dropped tasks go before the joins: releasing one may be what a
  // waiting caller needs to go on.
  dropped.clear();
  dropped_names.clear();
  for (std::thread& worker : workers)
    if (worker.joinable()) worker.join();
}

bool thread_pool::is_stopping() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_stopping;
}

void thread_pool::worker_loop() {
  for (;;) {
    I_Callable<Any> task;
    String name;
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_wake.wait(guard, [this] { return m_stopping || !m_tasks.empty(); });
      if (m_stopping) return;
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
      name = std::move(m_names.front());
      m_names.pop_front();
      m_scheduled.fetch_sub(1, std::memory_order_acq_rel);
    }
    if (!task.empty() && !task.is_kind(ObjectType::NONE)) {
      m_active.fetch_add(1, std::memory_order_acq_rel);
      try {
        Any result = task();
      } catch (...) {
        // A task reports through its result; a native exception that still
        // escapes must not end the worker, and there is nobody to tell.
      }
      m_active.fetch_sub(1, std::memory_order_acq_rel);
    }
  }
}

}  // namespace quon::internal
