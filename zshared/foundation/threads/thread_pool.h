// The process-wide worker pool on which the kernel runs its tasks and its
// parallel set, sort and scan work. Jobs start in submission order and run in
// parallel; a job's result or error travels in the future that push returns.
// Destroying the pool stops and joins every worker; jobs still queued are
// discarded without being run.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <type_traits>

namespace tqr {

class ThreadPool {
 public:
  explicit ThreadPool(unsigned count);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Sets the number of workers; 0 counts as 1. Removed workers finish the
  // job they are running and are joined before Resize returns.
  void Resize(unsigned count);

  template <typename F, typename... Args>
  auto push(F&& f, Args&&... args) -> std::future<std::invoke_result_t<F, Args...>> {
    using Result = std::invoke_result_t<F, Args...>;
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [f = std::forward<F>(f), ... args = std::forward<Args>(args)]() mutable -> Result {
          return std::invoke(std::move(f), std::move(args)...);
        });
    std::future<Result> future = task->get_future();
    Enqueue(std::make_unique<Job>([task] { (*task)(); }));
    return future;
  }

  // Takes the oldest queued job out without running it; empty when none.
  std::function<void()> pop();

  bool IsFuncQueueEmpty();
  unsigned get_Size() const;
  int32_t get_IdleThreadCount() const { return mIdle.load(); }
  std::thread& get_thread(int index) { return At(static_cast<size_t>(index)).thread; }

 private:
  using Job = std::function<void()>;

  // A worker's thread and its stop flag; the flag stays at one address for
  // the worker's whole life.
  struct Worker {
    std::thread thread;
    std::atomic<bool> stop{false};
  };
  // The first workers live inside the pool; more go to a deque, whose
  // elements never move.
  static constexpr size_t kInlineWorkers = 32;

  Worker& At(size_t index) {
    return index < kInlineWorkers ? mInline[index] : mOverflow[index - kInlineWorkers];
  }
  void Enqueue(std::unique_ptr<Job> job);
  std::unique_ptr<Job> TakeJob();
  void StartWorker(size_t index);
  void StopWorkersFrom(size_t first);
  static void WorkerLoop(ThreadPool* pool, std::atomic<bool>* stop);

  std::array<Worker, kInlineWorkers> mInline;
  std::deque<Worker> mOverflow;
  size_t mSize = 0;

  std::mutex mQueueMutex;
  std::queue<std::unique_ptr<Job>> mQueue;

  std::mutex mPoolMutex;  // taken before the queue's mutex, never after it
  std::condition_variable mWake;
  std::atomic<int32_t> mIdle{0};
};

}  // namespace tqr
