// The object system's own worker pool, apart from the foundation's: it runs
// callables of no parameters in the order they were queued and drops their
// results. Its one user is the asynchronous evaluation of computed values.
// Once stopped it stays stopped: later tasks are released without running.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "zshared/quon/core/handles.h"

namespace quon::internal {

class thread_pool {
 public:
  static constexpr int default_threads = 24;

  // Starts the workers at once; a thread that cannot start throws the
  // platform's system error.
  explicit thread_pool(int threads = default_threads);
  ~thread_pool();
  thread_pool(thread_pool const&) = delete;
  thread_pool& operator=(thread_pool const&) = delete;

  // The process-wide pool, made on first use and never destroyed.
  static thread_pool& instance();

  // Queues the task; after stop() it is released unrun. The name travels
  // with the task for whoever debugs a worker.
  void add_task(I_Callable<Any> task, String name);
  // Drops the queued tasks unrun, wakes every worker and joins them; a
  // worker finishes the task it is running first. Must not be called from a
  // worker of this pool.
  void stop();

  bool is_stopping() const;
  int scheduled_tasks_count() const noexcept { return m_scheduled.load(std::memory_order_acquire); }
  int active_tasks_count() const noexcept { return m_active.load(std::memory_order_acquire); }

 private:
  void worker_loop();

  std::atomic<int32_t> m_active{0};
  std::condition_variable m_wake;
  mutable std::mutex m_lock;
  std::atomic<int32_t> m_scheduled{0};
  bool m_stopping = false;
  std::deque<I_Callable<Any>> m_tasks;
  std::deque<String> m_names;
  std::vector<std::thread> m_workers;
};

}  // namespace quon::internal
