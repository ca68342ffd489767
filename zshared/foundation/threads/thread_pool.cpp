#include "zshared/foundation/threads/thread_pool.h"

#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/threads/thread_init.h"

namespace tqr {

ThreadPool::ThreadPool(unsigned count) { Resize(count); }

ThreadPool::~ThreadPool() {
    {
        std::lock_guard guard(mPoolMutex);
        for (auto& stop : mStopFlags) stop->store(true);
    }
    mWake.notify_all();
    for (std::thread& thread : mThreads)
        if (thread.joinable()) thread.join();
    mThreads.clear();
    mStopFlags.clear();
    std::lock_guard guard(mQueueMutex);
    while (!mQueue.empty()) mQueue.pop();
}

unsigned ThreadPool::get_Size() const { return static_cast<unsigned>(mThreads.size()); }

void ThreadPool::Resize(unsigned count) {
    if (count == 0) count = 1;
    std::unique_lock lock(mPoolMutex);
    const size_t old = mThreads.size();
    if (count >= old) {
        mThreads.reserve(count);
        mStopFlags.reserve(count);
        for (size_t i = old; i < count; ++i) StartWorker();
        return;
    }
    for (size_t i = old; i-- > count;) mStopFlags[i]->store(true);
    lock.unlock();
    mWake.notify_all();
    for (size_t i = old; i-- > count;)
        if (mThreads[i].joinable()) mThreads[i].join();
    lock.lock();
    mThreads.resize(count);
    mStopFlags.resize(count);
}

void ThreadPool::StartWorker() {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // A failed start throws std::system_error (resource unavailable, try again).
    std::thread worker(&ThreadPool::WorkerLoop, this, stop);
    mStopFlags.push_back(std::move(stop));
    mThreads.push_back(std::move(worker));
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

void ThreadPool::WorkerLoop(ThreadPool* pool, std::shared_ptr<std::atomic<bool>> stop) {
    ZarquineThreadInit();
    std::unique_ptr<Job> job = pool->TakeJob();
    for (;;) {
        while (job) {
            if (pZarquineThread_Synch_GTLS_Vars) pZarquineThread_Synch_GTLS_Vars();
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
