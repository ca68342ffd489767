#include "zshared/foundation/threads/thread_pool.h"

#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/threads/thread_init.h"

namespace tqr {

ThreadPool::ThreadPool(unsigned count) {
  Resize(count);
}

ThreadPool::~ThreadPool() {
  StopWorkersFrom(0);
  std::lock_guard guard(mQueueMutex);
  while (!mQueue.empty()) mQueue.pop();
}

unsigned ThreadPool::get_Size() const {
  return static_cast<unsigned>(mSize);
}

void ThreadPool::Resize(unsigned count) {
  if (count == 0) count = 1;
  if (count < mSize) {
    StopWorkersFrom(count);
    return;
  }
  std::lock_guard guard(mPoolMutex);
  while (mSize < count) StartWorker(mSize);
}

// Stops the workers from `first` on, last first, and joins them; a worker
// finishes the job it is running.
void ThreadPool::StopWorkersFrom(size_t first) {
  const size_t old = mSize;
  {
    std::lock_guard guard(mPoolMutex);
    for (size_t i = old; i-- > first;) At(i).stop.store(true);
  }
  mWake.notify_all();
  for (size_t i = old; i-- > first;) {
    std::thread& thread = At(i).thread;
    if (thread.joinable()) thread.join();
  }
  std::lock_guard guard(mPoolMutex);
  while (mOverflow.size() + kInlineWorkers > first && !mOverflow.empty()) mOverflow.pop_back();
  mSize = first;
}

void ThreadPool::StartWorker(size_t index) {
  Worker& worker = index < kInlineWorkers ? mInline[index] : mOverflow.emplace_back();
  worker.stop.store(false);
  // A failed start throws std::system_error (resource unavailable, try again).
  try {
    worker.thread = std::thread(&ThreadPool::WorkerLoop, this, &worker.stop);
  } catch (...) {
    if (index >= kInlineWorkers) mOverflow.pop_back();
    throw;
  }
  ++mSize;
}

void ThreadPool::Enqueue(std::unique_ptr<Job> job) {
  {
    std::lock_guard pool(mPoolMutex);
    std::lock_guard queue(mQueueMutex);
    mQueue.push(std::move(job));
  }
  mWake.notify_one();
}

std::unique_ptr<ThreadPool::Job> ThreadPool::TakeJob() {
  std::lock_guard guard(mQueueMutex);
  if (mQueue.empty()) return nullptr;
  std::unique_ptr<Job> job = std::move(mQueue.front());
  mQueue.pop();
  return job;
}

std::function<void()> ThreadPool::pop() {
  std::unique_ptr<Job> job = TakeJob();
  return job ? std::move(*job) : std::function<void()>();
}

bool ThreadPool::IsFuncQueueEmpty() {
  std::lock_guard guard(mQueueMutex);
  return mQueue.empty();
}

void ThreadPool::WorkerLoop(ThreadPool* pool, std::atomic<bool>* stop) {
  ZarquineThreadInit();
  std::unique_ptr<Job> job = pool->TakeJob();
  for (;;) {
    while (job) {
      if (ThreadHook const hook = pZarquineThread_Synch_GTLS_Vars.load()) hook();
      (*job)();
      job.reset();
      if (stop->load()) {
        ZarquineThreadShutDown();
        return;
      }
      job = pool->TakeJob();
    }
    {
      std::unique_lock lock(pool->mPoolMutex);
      ++pool->mIdle;
      pool->mWake.wait(lock, [&] { return (job = pool->TakeJob()) != nullptr || stop->load(); });
      --pool->mIdle;
    }
    if (stop->load()) {
      // A job taken at the moment of stopping is still run.
      if (job) {
        (*job)();
        job.reset();
      }
      ZarquineThreadShutDown();
      return;
    }
  }
}

}  // namespace tqr
