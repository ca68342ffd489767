// Multi-threaded tasks and the task manager that runs them on the process's
// thread pool. Such tasks form a tree: a parent knows its children, a child
// its parent and its depth in the tree; the tasks of one group share a
// resource monitor that counts them while they live and collects their
// errors. Errors of a multi-threaded task never come back to its submitter as
// exceptions: they travel up the tree and into the monitors.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locks/thread_mutex.h"
#include "zshared/foundation/threads/resource_monitor.h"
#include "zshared/foundation/threads/task.h"

namespace tqr {

class I_Task_MT : public I_Task {
 public:
  static constexpr uint32_t kInterfaceId = 2007;

  // index from 1; null past the end.
  virtual smart_ptr<I_Task_MT> get_Child(uint32_t index) const = 0;
  virtual uint32_t get_ChildCount() const = 0;
  // Only the first non-null parent counts; the task then becomes its child.
  virtual void put_Parent(smart_ptr<I_Task_MT> parent) = 0;
  // 0 for a root, the parent's level + 1 for a child.
  virtual uint32_t get_TaskTreeLevel() const = 0;
};

using ResourceMonitorList = ArrayOfSmartPtrs<smart_ptr<ResourceMonitor>>;

// The tree side of a multi-threaded task, reached from it by interface id.
class I_Task_MT_Ex {
 public:
  static constexpr uint32_t kInterfaceId = 2008;

  virtual ~I_Task_MT_Ex() = default;
  // The re-entrant lock over the task's name, state, error, records and parent.
  virtual Thread_Mutex_Win* GetTaskMutex() = 0;
  virtual void AddChildTask(smart_ptr<I_Task_MT> child) = 0;
  virtual void RemoveChildTask(smart_ptr<I_Task_MT> child) = 0;
  // Records the error in the task's monitor (once per monitor along the way,
  // `visited` holding the monitors passed), cancels the task when it has
  // children, and hands the error to the parent.
  virtual void OnException(xException& error, smart_ptr<ResourceMonitorList> visited) = 0;

 protected:
  I_Task_MT_Ex() = default;
  I_Task_MT_Ex(I_Task_MT_Ex const&) = default;
  I_Task_MT_Ex& operator=(I_Task_MT_Ex const&) = default;
};

class I_TaskManager : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 2003;

  virtual uint32_t get_Count() const = 0;
  virtual uint32_t get_PoolSize() const = 0;
  // The first listed task of that name, without regard to case; null when none.
  virtual smart_ptr<I_Task_MT> FindTask(char16_t const* name) const = 0;
  // index from 1; null past the end.
  virtual smart_ptr<I_Task_MT> get_Task(uint32_t index) const = 0;
  virtual uint32_t get_TaskCount() const = 0;
  virtual uint32_t get_BusyThreadCount() const = 0;
  // Lists the task until it has run, and runs it on the pool, or at once on
  // the calling thread when the task lies too deep in its tree.
  virtual void AddTask(smart_ptr<I_Task_MT> task) = 0;
  virtual void Idle() = 0;
};

}  // namespace tqr
