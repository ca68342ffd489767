#include "zshared/quon/helpers/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace {

// A task of no parameters running `body`.
template <class F>
I_Callable<Any> task(F body) {
  return I_Callable<Any>(make_callable(0, [body](std::span<Any const>) {
    body();
    return Any();
  }));
}

// Spins until `done` holds or a generous limit passes.
template <class F>
bool eventually(F done) {
  auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

TEST(ThreadPool, OneWorkerRunsTasksInTheOrderTheyWereQueued) {
  thread_pool pool(1);
  std::mutex lock;
  std::vector<int> order;
  for (int i = 0; i < 20; ++i)
    pool.add_task(task([&, i] {
                    std::lock_guard<std::mutex> guard(lock);
                    order.push_back(i);
                  }),
                  String("ordered"));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> guard(lock);
    return order.size() == 20;
  }));
  pool.stop();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

TEST(ThreadPool, StopDropsQueuedTasksAndLaterOnesNeverRun) {
  thread_pool pool(1);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> ran{0};
  std::atomic<bool> first_running{false};
  pool.add_task(task([&] {
                  first_running = true;
                  gate.wait();
                  ++ran;
                }),
                String("blocking"));
  ASSERT_TRUE(eventually([&] { return first_running.load(); }));
  for (int i = 0; i < 3; ++i) pool.add_task(task([&] { ran += 100; }), String("queued"));
  EXPECT_EQ(pool.scheduled_tasks_count(), 3);
  EXPECT_EQ(pool.active_tasks_count(), 1);

  std::thread stopper([&] { pool.stop(); });
  ASSERT_TRUE(eventually([&] { return pool.is_stopping() && pool.scheduled_tasks_count() == 0; }));
  release.set_value();  // the running task finishes before the join returns
  stopper.join();
  EXPECT_EQ(ran.load(), 1);

  pool.add_task(task([&] { ran += 1000; }), String("late"));
  EXPECT_TRUE(pool.is_stopping());
  EXPECT_EQ(pool.scheduled_tasks_count(), 0);
  EXPECT_EQ(ran.load(), 1);
}

TEST(ThreadPool, APoolWithoutWorkersQueuesButNeverRuns) {
  std::atomic<int> ran{0};
  auto counted = std::make_shared<int>(0);
  {
    thread_pool pool(0);
    pool.add_task(task([&, counted] { ++ran; }), String("never"));
    pool.add_task(task([&, counted] { ++ran; }), String("never"));
    EXPECT_EQ(pool.scheduled_tasks_count(), 2);
    EXPECT_EQ(counted.use_count(), 3);
    pool.stop();
    EXPECT_EQ(pool.scheduled_tasks_count(), 0);
    EXPECT_EQ(counted.use_count(), 1) << "stop releases the dropped tasks";
  }
  EXPECT_EQ(ran.load(), 0);
}

TEST(ThreadPool, ATaskAnsweringAnErrorDoesNotStopItsWorker) {
  thread_pool pool(1);
  std::atomic<int> ran{0};
  pool.add_task(I_Callable<Any>(make_callable(0,
                                              [&](std::span<Any const>) -> Any {
                                                ++ran;
                                                return Error(String("failed"));
                                              })),
                String("failing"));
  pool.add_task(I_Callable<Any>(make_callable(0,
                                              [&](std::span<Any const>) -> Any {
                                                ++ran;
                                                throw std::runtime_error("escaped");
                                              })),
                String("throwing"));
  pool.add_task(task([&] { ++ran; }), String("after"));
  EXPECT_TRUE(eventually([&] { return ran.load() == 3; }));
  pool.stop();
}

TEST(ThreadPool, StopFromItsOwnWorkerIsRefused) {
  thread_pool pool(1);
  std::promise<std::string> outcome;
  pool.add_task(
      task([&] {
        try {
          pool.stop();
          outcome.set_value("stopped");
        } catch (std::system_error const& e) {
          outcome.set_value(e.code() == std::errc::resource_deadlock_would_occur ? "refused" : "other");
        }
      }),
      String("self-stop"));
  EXPECT_EQ(outcome.get_future().get(), "refused");
}
