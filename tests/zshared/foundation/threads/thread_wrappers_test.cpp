#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <thread>

#include "support/kernel_strings.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/threads/resource_monitor.h"
#include "zshared/foundation/threads/thread_init.h"
#include "zshared/foundation/threads/thread_simple.h"
#include "zshared/foundation/threads/thread_win.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
namespace {

class CountingTask : public UnknownImpl<I_Task> {
 public:
  explicit CountingTask(int32_t error = 0, bool throws = false) : mError(error), mThrows(throws) {}
  void Run() override {
    if (gate) gate->wait();
    ++runs;
    if (mThrows) throw std::runtime_error("task failed");
  }
  int32_t get_Error() const override { return mError; }
  void put_Error(int32_t) override {}
  smart_ptr<I_RowSet> get_AffectedRecords() const override { return nullptr; }
  void put_AffectedRecords(smart_ptr<I_RowSet>) override {}
  double get_Completion() const override { return 0.0; }
  String get_Name() const override { return String(); }
  void put_Name(String const&) override {}
  EState get_State() const override { return kNotStarted; }
  void put_State(EState) override {}
  void Cancel() override {}
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM table[] = {{2002, 0}, {0, 0}};
    return table;
  }
  std::atomic<int> runs{0};
  std::latch* gate = nullptr;

 private:
  int32_t mError;
  bool mThrows;
};

TEST(ThreadNull, RunsOnTheCallingThread) {
  smart_ptr<CountingTask> task(new CountingTask(7));
  Thread_Null now(task, 0);
  EXPECT_EQ(task->runs, 1);
  EXPECT_FALSE(now.get_Alive());
  EXPECT_EQ(now.get_ExitCode(), 7u);
  EXPECT_EQ(now.get_ID(), 0u);

  Thread_Null later(task);
  EXPECT_EQ(task->runs, 1);
  EXPECT_TRUE(later.get_Alive());
  EXPECT_EQ(later.get_ID(), 1u);
  later.Resume();
  later.Resume();
  EXPECT_EQ(task->runs, 2);
  EXPECT_EQ(later.Wait(), 7u);
  EXPECT_EQ(Thread_Null::Spawn(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
}

TEST(ThreadWin, SuspendedUntilResumedAndExitCodeFromTask) {
  smart_ptr<CountingTask> task(new CountingTask(42));
  Thread_Win thread(task);
  EXPECT_TRUE(thread.get_Alive());
  EXPECT_NE(thread.get_ID(), 0u);
  thread.Suspend();  // not started yet: stays held
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(task->runs, 0);
  thread.Resume();
  EXPECT_EQ(thread.Wait(), 42u);
  EXPECT_EQ(task->runs, 1);
  EXPECT_FALSE(thread.get_Alive());
  EXPECT_EQ(thread.get_ID(), 0u);
  EXPECT_EQ(thread.get_Task().get(), task.get());
}

TEST(ThreadWin, ExceptionGivesMinusOne) {
  smart_ptr<CountingTask> task(new CountingTask(0, true));
  Thread_Win thread(task, 0);
  EXPECT_EQ(thread.Wait(), 0xFFFFFFFFu);
}

TEST(ThreadWin, DestructionWaitsForARunningThreadAndDropsAnUnstartedOne) {
  smart_ptr<CountingTask> running(new CountingTask());
  std::latch gate(1);
  running->gate = &gate;
  {
    Thread_Win thread(running, 0);
    std::thread opener([&gate] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      gate.count_down();
    });
    opener.detach();
  }
  EXPECT_EQ(running->runs, 1);  // finished, not cut short

  smart_ptr<CountingTask> never(new CountingTask());
  { Thread_Win thread(never); }
  EXPECT_EQ(never->runs, 0);
  EXPECT_EQ(never->get_RefsCount(), 1u);
}

TEST(ThreadWin, SuspendingARunningThreadIsRefused) {
  smart_ptr<CountingTask> task(new CountingTask());
  std::latch gate(1);
  task->gate = &gate;
  Thread_Win thread(task, 0);
  EXPECT_THROW(thread.Suspend(), xExternalError);
  gate.count_down();
  thread.Wait();
}

std::atomic<int> gSpawned{0};
uint32_t SpawnedEntry(void* argument) {
  gSpawned += static_cast<int>(reinterpret_cast<intptr_t>(argument));
  return 0;
}

TEST(ThreadWin, SpawnWaitAndClose) {
  gSpawned = 0;
  ThreadHandle handles[3] = {};
  void* arguments[3] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(10),
                        reinterpret_cast<void*>(100)};
  EXPECT_EQ(Thread_Win::Spawn(3, SpawnedEntry, arguments, nullptr, nullptr, nullptr, nullptr), 0u);
  ASSERT_EQ(Thread_Win::Spawn(3, SpawnedEntry, arguments, handles, nullptr, nullptr, nullptr), 3u);
  EXPECT_FALSE(Thread_Win::Wait(handles, 3, 20));  // created suspended
  EXPECT_EQ(gSpawned, 0);
  Thread_Win::Resume(handles, 3);
  EXPECT_TRUE(Thread_Win::Wait(handles, 3, 60000));
  EXPECT_EQ(gSpawned, 111);
  Thread_Win::CloseHandles(handles, 3);
  EXPECT_EQ(handles[0], nullptr);
  EXPECT_TRUE(Thread_Win::Wait(static_cast<ThreadHandle*>(nullptr), 3, 0));

  smart_ptr<CountingTask> task(new CountingTask(3));
  Thread_Win* list[2] = {new Thread_Win(task), new Thread_Win(task)};
  Thread_Win::Resume(list, 2);
  EXPECT_TRUE(Thread_Win::Wait(list, 2, 60000));
  Thread_Win::Destroy(list, 2);
  EXPECT_EQ(list[0], nullptr);
  EXPECT_EQ(task->runs, 2);
}

std::atomic<int> gSimpleRuns{0};
uint32_t SimpleBody(void* argument) {
  if (argument) throw std::runtime_error("dropped");
  ++gSimpleRuns;
  return 0;
}

TEST(ThreadSimple, RunsAndSwallowsErrors) {
  gSimpleRuns = 0;
  Thread_Simple ok(SimpleBody, nullptr);
  EXPECT_NE(ok.get_id(), 0u);
  ok.join();
  EXPECT_EQ(gSimpleRuns, 1);
  Thread_Simple failing(SimpleBody, reinterpret_cast<void*>(1));
  Thread_Simple moved(std::move(failing));
  EXPECT_EQ(failing.get_id(), 0u);
  moved.join();
  failing.join();  // no thread: returns at once
}

std::atomic<int> gInitHooks{0};
std::atomic<int> gShutDownHooks{0};

TEST(ThreadInit, HooksRunAtTheOutermostPairOnly) {
  gInitHooks = 0;
  gShutDownHooks = 0;
  pZarquineThreadInitEx = [] { ++gInitHooks; };
  pZarquineThreadShutDownEx = [] { ++gShutDownHooks; };
  std::thread worker([] {
    ZarquineThreadInit();
    ZarquineThreadInit();
    EXPECT_EQ(gInitHooks, 1);
    ZarquineThreadShutDown();
    EXPECT_EQ(gShutDownHooks, 0);
    ZarquineThreadShutDown();
    EXPECT_EQ(gShutDownHooks, 1);
    ZarquineThreadShutDown();  // unpaired: nothing
    EXPECT_EQ(gShutDownHooks, 1);

    ZarquineThreadInitForServer();
    EXPECT_TRUE(gIsThisZServerThread);
    ZarquineThreadShutDownForServer();
    EXPECT_FALSE(gIsThisZServerThread);
  });
  worker.join();
  pZarquineThreadInitEx = nullptr;
  pZarquineThreadShutDownEx = nullptr;
  EXPECT_EQ(gInitHooks, 2);
  EXPECT_EQ(gShutDownHooks, 2);
}

TEST(ResourceMonitor, WaitsForEveryWorkerAndKeepsErrors) {
  smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
  std::atomic<int> done{0};
  const int workers = 4;
  for (int i = 0; i < workers; ++i) monitor->Register();
  EXPECT_EQ(monitor->get_ResourceCount(), workers);
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i)
    threads.emplace_back([&, i] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5 * i));
      if (i % 2) monitor->RegisterError(xValueError(ERR_VALUE_INVALID + static_cast<uint32_t>(i)));
      ++done;
      monitor->UnRegister();
    });
  monitor->Wait();
  EXPECT_EQ(done, workers);
  EXPECT_EQ(monitor->get_ResourceCount(), 0);
  ASSERT_EQ(monitor->get_ErrorCount(), 2u);
  EXPECT_NE(monitor->get_Error(1), nullptr);
  EXPECT_EQ(monitor->get_Error(0), nullptr);
  EXPECT_EQ(monitor->get_Error(3), nullptr);
  for (auto& t : threads) t.join();
  monitor->Wait();  // idle: returns at once
}

}  // namespace
}  // namespace tqr
