// The kernel's task manager over the process's thread pool. It lists every
// task handed to it until the task has run. A task deeper in its tree than
// gMaxThreadRecursionLevels runs at once on the submitting thread, so that
// deep trees do not wait for pool threads that their own ancestors occupy.
// A task that has not started when its turn comes (a cancelled one) is
// dropped without running. Releasing the last reference waits until every
// listed task has run, before the manager's destruction begins, since running
// tasks may still hand it children.
#pragma once

#include <condition_variable>
#include <cstdint>

#include "zkernel/catalog/tasks/i_task_mt.h"
#include "zshared/foundation/threads/thread_pool.h"

namespace tqr {

// The manager of the running kernel; the kernel start and stop set it.
extern smart_ptr<I_TaskManager> gTaskManager;
// The tree level from which tasks run on the submitting thread; 4 until the
// kernel start sets it from the pool size.
extern uint32_t gMaxThreadRecursionLevels;

// The last Release waits for the listed tasks before the manager is
// destroyed, so a running task never calls into a manager being torn down.
class Task_Manager_ctpl final : public UnknownImpl<I_TaskManager> {
 public:
  // The pool is not owned and must outlive the manager.
  explicit Task_Manager_ctpl(ThreadPool* pool);
  ~Task_Manager_ctpl() override;
  Task_Manager_ctpl(Task_Manager_ctpl const&) = delete;
  Task_Manager_ctpl& operator=(Task_Manager_ctpl const&) = delete;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  uint32_t get_Count() const override;
  uint32_t get_PoolSize() const override;
  smart_ptr<I_Task_MT> FindTask(char16_t const* name) const override;
  smart_ptr<I_Task_MT> get_Task(uint32_t index) const override;
  uint32_t get_TaskCount() const override { return get_Count(); }
  uint32_t get_BusyThreadCount() const override;
  void AddTask(smart_ptr<I_Task_MT> task) override;
  void Idle() override {}

 private:
  void OnFinalRelease() const override { WaitUntilEmpty(); }

  using TaskList = ArrayOfSmartPtrs<smart_ptr<I_Task_MT>>;

  // Runs the task unless it has left its first state, then unlists it.
  static void RunTask(Task_Manager_ctpl* manager, smart_ptr<I_Task_MT> task);
  void Unlist(I_Task_MT* task);
  void WaitUntilEmpty() const;

  mutable Thread_Mutex_Win mLock;
  mutable std::condition_variable_any mEmptied;
  smart_ptr<TaskList> mTasks;
  ThreadPool* mPool;
};

}  // namespace tqr
