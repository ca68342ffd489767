// The task manager: tasks from many threads on the pool, tasks too deep in
// their tree on the submitting thread, tasks cancelled while they wait,
// errors into the monitors, the creator's client context on the worker, and
// a manager that waits for its tasks before it goes.
#include "zkernel/catalog/tasks/task_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "probe_task.h"
#include "support/kernel_environment.h"
#include "zshared/foundation/threads/thread_pool.h"

namespace tqr {
namespace {

using test::ProbeTask;

// A task that holds its worker until the test opens the gate.
struct Gate {
  std::promise<void> started;
  std::promise<void> open;
  std::shared_future<void> opened{open.get_future().share()};

  ProbeTask::Body Body() {
    return [this](ProbeTask&) {
      started.set_value();
      opened.wait();
    };
  }
};

class TaskManager : public ::testing::Test {
 protected:
  void SetUp() override { mSavedLevels = gMaxThreadRecursionLevels; }
  void TearDown() override {
    mManager = nullptr;
    gMaxThreadRecursionLevels = mSavedLevels;
  }
  void Start(unsigned threads) {
    mPool = std::make_unique<ThreadPool>(threads);
    mManager = new Task_Manager_ctpl(mPool.get());
  }
  // Destroying the manager waits until every task has run.
  void Finish() { mManager = nullptr; }

  std::unique_ptr<ThreadPool> mPool;
  smart_ptr<I_TaskManager> mManager;

 private:
  uint32_t mSavedLevels = 4;
};

TEST_F(TaskManager, RunsEveryTaskOnceWhenManyThreadsSubmit) {
  Start(4);
  smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
  std::atomic<int> runs{0};
  constexpr int kSubmitters = 4;
  constexpr int kTasks = 100;
  std::vector<std::thread> submitters;
  for (int s = 0; s < kSubmitters; ++s)
    submitters.emplace_back([&] {
      for (int i = 0; i < kTasks; ++i)
        mManager->AddTask(
            smart_ptr<ProbeTask>(new ProbeTask(u"count", monitor, [&runs](ProbeTask&) { ++runs; })));
    });
  for (auto& submitter : submitters) submitter.join();
  monitor->Wait();
  EXPECT_EQ(runs.load(), kSubmitters * kTasks);
  EXPECT_EQ(mManager->get_Count(), 0u);
}

TEST_F(TaskManager, TasksDeeperThanTheLimitRunOnTheSubmittingThread) {
  Start(2);
  gMaxThreadRecursionLevels = 0;
  smart_ptr<ProbeTask> inline0(new ProbeTask(u"inline", nullptr));
  mManager->AddTask(inline0);
  EXPECT_EQ(inline0->runs.load(), 1) << "ran before AddTask returned";
  EXPECT_EQ(inline0->ranOn, std::this_thread::get_id());
  EXPECT_EQ(inline0->get_State(), I_Task::kFinished);

  gMaxThreadRecursionLevels = 1;
  smart_ptr<ProbeTask> child;
  I_TaskManager* manager = mManager.get();
  smart_ptr<ProbeTask> root(new ProbeTask(u"root", nullptr, [&child, manager](ProbeTask& self) {
    child = new ProbeTask(u"child", nullptr);
    child->put_Parent(smart_ptr<I_Task_MT>(&self));
    manager->AddTask(child);
  }));
  mManager->AddTask(root);
  Finish();
  EXPECT_NE(root->ranOn, std::this_thread::get_id()) << "a root runs on the pool";
  ASSERT_TRUE(child);
  EXPECT_EQ(child->runs.load(), 1);
  EXPECT_EQ(child->ranOn, root->ranOn) << "a child at the limit runs inside its submitter";
}

TEST_F(TaskManager, ATaskCancelledWhileItWaitsNeverRuns) {
  Start(1);
  Gate gate;
  smart_ptr<ProbeTask> blocker(new ProbeTask(u"Blocker", nullptr, gate.Body()));
  smart_ptr<ProbeTask> queued(new ProbeTask(u"queued", nullptr));
  mManager->AddTask(blocker);
  gate.started.get_future().wait();
  mManager->AddTask(queued);

  EXPECT_EQ(mManager->get_Count(), 2u);
  EXPECT_EQ(mManager->get_TaskCount(), 2u);
  EXPECT_EQ(mManager->get_PoolSize(), 1u);
  EXPECT_EQ(mManager->get_BusyThreadCount(), 1u);
  EXPECT_EQ(mManager->FindTask(u"BLOCKER").get(), static_cast<I_Task_MT*>(blocker.get()));
  EXPECT_EQ(mManager->FindTask(u"nothing"), nullptr);
  EXPECT_EQ(mManager->get_Task(2).get(), static_cast<I_Task_MT*>(queued.get()));
  EXPECT_EQ(mManager->get_Task(0), nullptr);
  EXPECT_EQ(mManager->get_Task(3), nullptr);

  queued->Cancel();
  gate.open.set_value();
  Finish();
  EXPECT_EQ(queued->runs.load(), 0);
  EXPECT_EQ(queued->get_State(), I_Task::kCancelled);
  EXPECT_EQ(blocker->get_State(), I_Task::kFinished);
}

TEST_F(TaskManager, ErrorsOfRunsGoToTheMonitors) {
  Start(2);
  struct Case {
    char const* name;
    ProbeTask::Body body;
    uint32_t code;
  } const cases[] = {
      {"kernel error", [](ProbeTask&) { throw xTableError(ERR_TABLE_NOT_FOUND, u"T"); }, ERR_TABLE_NOT_FOUND},
      {"foreign error", [](ProbeTask&) { throw std::runtime_error("foreign"); }, ERR_EXTERNAL},
  };
  for (Case const& c : cases) {
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
    smart_ptr<ProbeTask> parent(new ProbeTask(u"parent", monitor));
    smart_ptr<ProbeTask> failing(new ProbeTask(u"failing", monitor, c.body));
    failing->put_Parent(parent);
    mManager->AddTask(failing);
    failing = nullptr;
    parent = nullptr;
    monitor->Wait();
    ASSERT_EQ(monitor->get_ErrorCount(), 1u) << c.name;
    EXPECT_EQ(monitor->get_Error(1)->get_ErrorCode(), c.code) << c.name;
  }
}

TEST_F(TaskManager, AFailedTaskEndsFinishedAndCancelsItsParent) {
  Start(2);
  gMaxThreadRecursionLevels = 0;
  smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
  smart_ptr<ProbeTask> parent(new ProbeTask(u"parent", monitor));
  smart_ptr<ProbeTask> failing(
      new ProbeTask(u"failing", monitor, [](ProbeTask&) { throw xTableError(ERR_TABLE_NOT_FOUND, u"T"); }));
  smart_ptr<ProbeTask> sibling(new ProbeTask(u"sibling", monitor));
  failing->put_Parent(parent);
  sibling->put_Parent(parent);
  mManager->AddTask(failing);
  EXPECT_EQ(failing->get_State(), I_Task::kFinished);
  EXPECT_EQ(parent->get_State(), I_Task::kCancelled);
  EXPECT_EQ(sibling->get_State(), I_Task::kCancelled);
  EXPECT_EQ(parent->get_ChildCount(), 0u);
  EXPECT_EQ(monitor->get_ErrorCount(), 1u);
}

TEST_F(TaskManager, ChildrenFailingAtOnceDoNotBlockEachOther) {
  Start(4);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    smart_ptr<ResourceMonitor> childMonitor(new ResourceMonitor());
    smart_ptr<ResourceMonitor> parentMonitor(new ResourceMonitor());
    smart_ptr<ProbeTask> parent(new ProbeTask(u"parent", parentMonitor));
    std::latch together(3);
    auto fail = [&together](ProbeTask&) {
      together.arrive_and_wait();
      throw xTableError(ERR_TABLE_NOT_FOUND, u"T");
    };
    std::vector<smart_ptr<ProbeTask>> children;
    for (int i = 0; i < 3; ++i) {
      children.emplace_back(new ProbeTask(u"child", childMonitor, fail));
      children.back()->put_Parent(parent);
    }
    for (auto& child : children) mManager->AddTask(child);
    children.clear();
    childMonitor->Wait();
    EXPECT_EQ(childMonitor->get_ErrorCount(), 3u);
    // The first error to arrive cancels the others, which leave the parent.
    EXPECT_GE(parentMonitor->get_ErrorCount(), 1u);
    EXPECT_LE(parentMonitor->get_ErrorCount(), 3u);
    EXPECT_EQ(parent->get_State(), I_Task::kCancelled);
    EXPECT_EQ(parent->get_ChildCount(), 0u);
  }
}

TEST_F(TaskManager, ATaskCarriesItsCreatorsContextEvenWhenTheCreatorIsGone) {
  Start(1);
  smart_ptr<ProbeTask> task;
  std::thread creator([&] {
    GetClientContext()->ConnectionId = 7;
    GetClientContext()->ConnectionSerial = 70;
    task = new ProbeTask(u"carry", nullptr, [](ProbeTask& self) {
      self.put_Error(static_cast<int32_t>(GetClientContext()->ConnectionId * 100 +
                                          GetClientContext()->ConnectionSerial));
    });
    GetClientContext()->ConnectionId = 8;
  });
  creator.join();
  mManager->AddTask(task);
  Finish();
  EXPECT_EQ(task->get_Error(), 770);
  uint32_t const afterwards = mPool->push([] { return GetClientContext()->ConnectionId; }).get();
  EXPECT_EQ(afterwards, 0u) << "the worker's context is cleared after the run";
}

TEST_F(TaskManager, TheManagerWaitsForItsTasksBeforeItGoes) {
  Start(1);
  Gate gate;
  smart_ptr<ProbeTask> blocker(new ProbeTask(u"blocker", nullptr, gate.Body()));
  mManager->AddTask(blocker);
  gate.started.get_future().wait();
  std::atomic<bool> finishedWhenGone{false};
  std::thread releaser([&] {
    Finish();
    finishedWhenGone = blocker->get_State() == I_Task::kFinished;
  });
  gate.open.set_value();
  releaser.join();
  EXPECT_TRUE(finishedWhenGone.load());
}

}  // namespace
}  // namespace tqr
