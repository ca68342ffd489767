#include "zkernel/catalog/tasks/task_manager.h"

#include <mutex>

#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

smart_ptr<I_TaskManager> gTaskManager;
uint32_t gMaxThreadRecursionLevels = 4;

Task_Manager_ctpl::Task_Manager_ctpl(ThreadPool* pool) : mTasks(new TaskList()), mPool(pool) {}

Task_Manager_ctpl::~Task_Manager_ctpl() = default;

void Task_Manager_ctpl::WaitUntilEmpty() const {
  std::unique_lock<Thread_Mutex_Win> guard(mLock);
  mEmptied.wait(guard, [this] { return mTasks->get_Count() == 0; });
}

INTERFACE_ITEM const* Task_Manager_ctpl::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_TaskManager, FaceOffset<I_TaskManager>(this)}, {0, 0}};
  return table;
}

uint32_t Task_Manager_ctpl::get_Count() const {
  std::lock_guard<Thread_Mutex_Win> guard(mLock);
  return mTasks->get_Count();
}

uint32_t Task_Manager_ctpl::get_PoolSize() const {
  return mPool->get_Size();
}

smart_ptr<I_Task_MT> Task_Manager_ctpl::FindTask(char16_t const* name) const {
  String const wanted(name);
  std::lock_guard<Thread_Mutex_Win> guard(mLock);
  for (uint32_t i = 1; i <= mTasks->get_Count(); ++i) {
    smart_ptr<I_Task_MT> const& task = mTasks->get_ItemAt(i);
    if (task->get_Name().caseCompare(wanted) == 0) return task;
  }
  return nullptr;
}

smart_ptr<I_Task_MT> Task_Manager_ctpl::get_Task(uint32_t index) const {
  std::lock_guard<Thread_Mutex_Win> guard(mLock);
  if (index == 0 || index > mTasks->get_Count()) return nullptr;
  return mTasks->get_ItemAt(index);
}

uint32_t Task_Manager_ctpl::get_BusyThreadCount() const {
  return mPool->get_Size() - static_cast<uint32_t>(mPool->get_IdleThreadCount());
}

void Task_Manager_ctpl::AddTask(smart_ptr<I_Task_MT> task) {
  if (!task) return;
  {
    std::lock_guard<Thread_Mutex_Win> guard(mLock);
    mTasks->AddItem(task);
  }
  if (task->get_TaskTreeLevel() < gMaxThreadRecursionLevels)
    mPool->push(&Task_Manager_ctpl::RunTask, this, std::move(task));
  else
    RunTask(this, std::move(task));
}

void Task_Manager_ctpl::RunTask(Task_Manager_ctpl* manager, smart_ptr<I_Task_MT> task) {
  if (task->get_State() == I_Task::kNotStarted) {
    auto* tree = static_cast<I_Task_MT_Ex*>(task->QueryInterface(kIID_Task_MT_Ex));
    try {
      try {
        task->Run();
      } catch (xException& error) {
        tree->OnException(error, nullptr);
      } catch (...) {
        xExternalError error(ERR_EXTERNAL);
        tree->OnException(error, nullptr);
      }
    } catch (...) {  // the error could not be recorded; the task still ends and leaves the list
    }
    task->put_State(I_Task::kFinished);
  }
  manager->Unlist(task.get());
}

// The last touch of the manager by a task: the notification goes out under
// the lock, so a destructor waiting for it cannot end before it is sent.
void Task_Manager_ctpl::Unlist(I_Task_MT* task) {
  std::lock_guard<Thread_Mutex_Win> guard(mLock);
  mTasks->RemoveItem(smart_ptr<I_Task_MT>(task));
  mEmptied.notify_all();
}

}  // namespace tqr
