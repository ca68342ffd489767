// Tasks on their own: the states of a simple task, the tree of multi-threaded
// tasks, cancellation down the tree and errors up the tree into the monitors.
#include <gtest/gtest.h>

#include "probe_task.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/tasks/kernel_task.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::ProbeTask;

class SimpleTask : public Task {
 public:
  SimpleTask() : Task(String("simple")) {}
  void Run() override {}
  double get_Completion() const override { return 0.5; }
};

I_Task_MT_Ex* TreeSide(smart_ptr<ProbeTask> const& task) {
  return static_cast<I_Task_MT_Ex*>(task->QueryInterface(kIID_Task_MT_Ex));
}

TEST(Task, CancelReachesOnlyTasksThatNeitherRunNorFinished) {
  struct Case {
    I_Task::EState before;
    I_Task::EState after;
  } const cases[] = {{I_Task::kNotStarted, I_Task::kCancelled},
                     {I_Task::kRunning, I_Task::kRunning},
                     {I_Task::kFinished, I_Task::kFinished},
                     {I_Task::kCancelled, I_Task::kCancelled}};
  for (Case const& c : cases) {
    smart_ptr<SimpleTask> simple(new SimpleTask());
    simple->put_State(c.before);
    simple->Cancel();
    EXPECT_EQ(simple->get_State(), c.after) << "from state " << c.before;

    smart_ptr<ProbeTask> multi(new ProbeTask(u"multi", nullptr));
    multi->put_State(c.before);
    multi->Cancel();
    EXPECT_EQ(multi->get_State(), c.after) << "multi-threaded, from state " << c.before;
  }
}

TEST(Task, SimpleTasksAnswerAsTasksOnly) {
  smart_ptr<SimpleTask> simple(new SimpleTask());
  EXPECT_NE(simple->QueryInterface(kIID_Task), nullptr);
  EXPECT_EQ(simple->QueryInterface(kIID_Task_MT), nullptr);
  EXPECT_TRUE(simple->get_Name() == "simple");
  simple->put_Error(7);
  EXPECT_EQ(simple->get_Error(), 7);
  EXPECT_FALSE(simple->IsRunning());
  simple->put_State(I_Task::kRunning);
  EXPECT_TRUE(simple->IsRunning());
  simple->put_State(I_Task::kCancelled);
  EXPECT_TRUE(simple->IsDone());

  smart_ptr<ProbeTask> multi(new ProbeTask(u"multi", nullptr));
  EXPECT_EQ(multi->QueryInterface(kIID_Task), nullptr);
  EXPECT_NE(multi->QueryInterface(kIID_Task_MT), nullptr);
  EXPECT_NE(multi->QueryInterface(kIID_Task_MT_Ex), nullptr);
}

TEST(Task, ACopySharesTheAffectedRecordsAndOutlivesTheOriginal) {
  smart_ptr<BitSet> bits(new BitSet(10));
  bits->Append(4);
  smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(bits.get()));
  I_RowSet* const held = rows.get();
  smart_ptr<SimpleTask> original(new SimpleTask());
  EXPECT_FALSE(original->IsRunning());
  EXPECT_FALSE(original->IsDone()) << "a task not started is not done";
  original->put_AffectedRecords(rows);
  original->put_Error(3);
  original->put_State(I_Task::kFinished);
  rows = nullptr;
  smart_ptr<SimpleTask> copy(new SimpleTask(*original));
  EXPECT_EQ(copy->get_RefsCount(), 1u) << "a copy starts a count of its own";
  EXPECT_EQ(copy->get_AffectedRecords().get(), held);
  EXPECT_EQ(original->get_AffectedRecords().get(), held);
  EXPECT_EQ(copy->get_Error(), 3);
  EXPECT_TRUE(copy->IsDone());
  original = nullptr;
  ASSERT_EQ(copy->get_AffectedRecords().get(), held);
  EXPECT_EQ(copy->get_AffectedRecords()->get_Set()->get_Count(), 1u);
}

TEST(TaskTree, AChildKeepsItsFirstParentUntilItEnds) {
  smart_ptr<ProbeTask> root(new ProbeTask(u"root", nullptr));
  smart_ptr<ProbeTask> other(new ProbeTask(u"other", nullptr));
  smart_ptr<ProbeTask> child(new ProbeTask(u"child", nullptr));
  smart_ptr<ProbeTask> grandchild(new ProbeTask(u"grandchild", nullptr));

  child->put_Parent(nullptr);
  EXPECT_EQ(child->get_TaskTreeLevel(), 0u);
  child->put_Parent(root);
  child->put_Parent(other);
  grandchild->put_Parent(child);
  EXPECT_EQ(child->get_TaskTreeLevel(), 1u);
  EXPECT_EQ(grandchild->get_TaskTreeLevel(), 2u);
  EXPECT_EQ(other->get_ChildCount(), 0u);
  ASSERT_EQ(root->get_ChildCount(), 1u);
  EXPECT_EQ(root->get_Child(1).get(), static_cast<I_Task_MT*>(child.get()));
  EXPECT_EQ(root->get_Child(0), nullptr);
  EXPECT_EQ(root->get_Child(2), nullptr);

  child->put_State(I_Task::kRunning);
  EXPECT_EQ(root->get_ChildCount(), 1u);
  child->put_State(I_Task::kFinished);
  EXPECT_EQ(root->get_ChildCount(), 0u);
  EXPECT_EQ(child->get_RefsCount(), 2u) << "the test and the grandchild hold it";
  grandchild->put_State(I_Task::kFinished);
}

TEST(TaskTree, CancelGoesDownToEveryChildThatHasNotStarted) {
  smart_ptr<ProbeTask> root(new ProbeTask(u"root", nullptr));
  smart_ptr<ProbeTask> waiting(new ProbeTask(u"waiting", nullptr));
  smart_ptr<ProbeTask> running(new ProbeTask(u"running", nullptr));
  smart_ptr<ProbeTask> below(new ProbeTask(u"below", nullptr));
  waiting->put_Parent(root);
  running->put_Parent(root);
  below->put_Parent(running);
  running->put_State(I_Task::kRunning);

  root->Cancel();
  EXPECT_EQ(root->get_State(), I_Task::kCancelled);
  EXPECT_EQ(waiting->get_State(), I_Task::kCancelled);
  EXPECT_EQ(running->get_State(), I_Task::kRunning);
  EXPECT_EQ(below->get_State(), I_Task::kCancelled);
  ASSERT_EQ(root->get_ChildCount(), 1u) << "the cancelled child left its parent";
  EXPECT_EQ(root->get_Child(1).get(), static_cast<I_Task_MT*>(running.get()));
  running->put_State(I_Task::kFinished);
}

TEST(TaskTree, AnErrorIsRecordedOncePerMonitorOnItsWayUp) {
  struct Case {
    char const* name;
    bool childSharesTheMonitor;
  } const cases[] = {{"shared monitor", true}, {"monitor of its own", false}};
  for (Case const& c : cases) {
    smart_ptr<ResourceMonitor> parentMonitor(new ResourceMonitor());
    smart_ptr<ResourceMonitor> childMonitor =
        c.childSharesTheMonitor ? parentMonitor : smart_ptr<ResourceMonitor>(new ResourceMonitor());
    smart_ptr<ProbeTask> parent(new ProbeTask(u"parent", parentMonitor));
    smart_ptr<ProbeTask> failing(new ProbeTask(u"failing", childMonitor));
    smart_ptr<ProbeTask> sibling(new ProbeTask(u"sibling", parentMonitor));
    failing->put_Parent(parent);
    sibling->put_Parent(parent);

    xTableError error(ERR_TABLE_NOT_FOUND, u"T");
    TreeSide(failing)->OnException(error, nullptr);
    EXPECT_EQ(parentMonitor->get_ErrorCount(), 1u) << c.name;
    EXPECT_EQ(childMonitor->get_ErrorCount(), 1u) << c.name;
    ASSERT_NE(parentMonitor->get_Error(1), nullptr);
    EXPECT_EQ(parentMonitor->get_Error(1)->get_ErrorCode(), ERR_TABLE_NOT_FOUND) << c.name;
    EXPECT_EQ(parent->get_State(), I_Task::kCancelled) << c.name << ": a parent with children is cancelled";
    EXPECT_EQ(sibling->get_State(), I_Task::kCancelled) << c.name;
    EXPECT_EQ(failing->get_State(), I_Task::kCancelled) << c.name;
    EXPECT_EQ(parent->get_ChildCount(), 0u) << c.name << ": cancelled children leave their parent";
  }

  smart_ptr<ResourceMonitor> own(new ResourceMonitor());
  smart_ptr<ProbeTask> leaf(new ProbeTask(u"leaf", own));
  xTableError error(ERR_TABLE_NOT_FOUND, u"T");
  smart_ptr<ResourceMonitorList> visited(new ResourceMonitorList());
  visited->AddItem(own);
  TreeSide(leaf)->OnException(error, visited);
  EXPECT_EQ(own->get_ErrorCount(), 0u) << "a monitor already visited records nothing";
  TreeSide(leaf)->OnException(error, nullptr);
  EXPECT_EQ(own->get_ErrorCount(), 1u);
  EXPECT_EQ(leaf->get_State(), I_Task::kNotStarted) << "a task without children is not cancelled";
}

TEST(TaskTree, ATaskCountsInItsMonitorWhileItLives) {
  smart_ptr<ResourceMonitor> monitor(new ResourceMonitor());
  {
    smart_ptr<ProbeTask> a(new ProbeTask(u"a", monitor));
    smart_ptr<ProbeTask> b(new ProbeTask(u"b", monitor));
    EXPECT_EQ(monitor->get_ResourceCount(), 2);
  }
  EXPECT_EQ(monitor->get_ResourceCount(), 0);
  monitor->Wait();
}

}  // namespace
}  // namespace tqr
