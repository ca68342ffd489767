// The kernel's tasks. A simple task (Task) is run by its creator on its own
// thread. A multi-threaded task (Task_MT) is handed to the task manager,
// which runs it on a pool thread; it carries a copy of its creator's client
// context to that thread, belongs to a tree and registers with its group's
// resource monitor for as long as it lives.
//
// Locking of a multi-threaded task: the task mutex guards its own fields, the
// child mutex its list of children. Task mutexes are taken down the tree only
// (a parent's before its children's); a child takes no more than its
// parent's child mutex, and holds nothing while it hands an error to its
// parent. A child mutex is never held while a child is called. So errors and
// cancellations that cross the tree in opposite directions at the same time
// cannot block each other.
#pragma once

#include <cstdint>

#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/tasks/i_task_mt.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

// What every task holds: name, state, error code, affected records.
class Task_Imp : public I_Task {
 public:
  explicit Task_Imp(String name) : mName(std::move(name)) {}

  smart_ptr<I_RowSet> get_AffectedRecords() const override { return mAffectedRecords; }
  void put_AffectedRecords(smart_ptr<I_RowSet> records) override { mAffectedRecords = std::move(records); }
  int32_t get_Error() const override { return mError; }
  void put_Error(int32_t error) override { mError = error; }
  String get_Name() const override { return mName; }
  void put_Name(String const& name) override { mName = name; }
  EState get_State() const override { return mState; }
  void put_State(EState state) override { mState = state; }
  void Cancel() override {
    if (mState != kRunning && mState != kFinished) mState = kCancelled;
  }

  bool IsRunning() const { return get_State() == kRunning; }
  bool IsDone() const {
    EState const state = get_State();
    return state == kFinished || state == kCancelled;
  }

 protected:
  String mName;
  EState mState = kNotStarted;
  int32_t mError = 0;
  smart_ptr<I_RowSet> mAffectedRecords;
};

class Task : public UnknownImpl<Task_Imp> {
 public:
  explicit Task(String name) : UnknownImpl(std::move(name)) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override;
};

class Task_MT : public UnknownImpl<Task_Imp, I_Task_MT, I_Task_MT_Ex, noncopyable> {
 public:
  // Registers with the monitor and copies the calling thread's client context.
  Task_MT(String name, smart_ptr<ResourceMonitor> monitor);
  ~Task_MT() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  smart_ptr<I_RowSet> get_AffectedRecords() const override;
  void put_AffectedRecords(smart_ptr<I_RowSet> records) override;
  double get_Completion() const override { return 0.0; }
  int32_t get_Error() const override;
  void put_Error(int32_t error) override;
  String get_Name() const override;
  void put_Name(String const& name) override;
  EState get_State() const override;
  // Finished or cancelled, the task leaves its parent's children.
  void put_State(EState state) override;
  // Cancels every child, then the task itself unless it runs or has finished.
  void Cancel() override;

  smart_ptr<I_Task_MT> get_Child(uint32_t index) const override;
  uint32_t get_ChildCount() const override;
  void put_Parent(smart_ptr<I_Task_MT> parent) override;
  uint32_t get_TaskTreeLevel() const override;

  Thread_Mutex_Win* GetTaskMutex() override { return &mTaskMutex; }
  // The lock over the children, which a creator of children holds while it
  // attaches one.
  Thread_Mutex_Win* GetChildMutex() { return &mChildMutex; }
  void AddChildTask(smart_ptr<I_Task_MT> child) override;
  void RemoveChildTask(smart_ptr<I_Task_MT> child) override;
  void OnException(xException& error, smart_ptr<ResourceMonitorList> visited) override;

  // The running thread takes the creator's client context; every Run calls
  // it first and clears the thread's context when it ends.
  void SetClientContext() const;
  smart_ptr<ResourceMonitor> get_Monitor() const { return mMonitor; }

 private:
  using ChildList = ArrayOfSmartPtrs<smart_ptr<I_Task_MT>>;

  mutable Thread_Mutex_Win mTaskMutex;
  mutable Thread_Mutex_Win mChildMutex;
  // The task's own copy: the creator's thread may end before the task runs.
  ClientContext mCreatorContext;
  smart_ptr<I_Task_MT> mParent;
  smart_ptr<ChildList> mChildren;
  uint32_t mTreeLevel = 0;
  smart_ptr<ResourceMonitor> mMonitor;
};

}  // namespace tqr
