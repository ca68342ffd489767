#include "zkernel/catalog/tasks/kernel_task.h"

#include <mutex>
#include <vector>

#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {
namespace {

using TaskLock = std::lock_guard<Thread_Mutex_Win>;

I_Task_MT_Ex* TreeSide(I_Task_MT* task) {
  return static_cast<I_Task_MT_Ex*>(task->QueryInterface(kIID_Task_MT_Ex));
}

}  // namespace

INTERFACE_ITEM const* Task::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_Task, FaceOffset<I_Task>(this)}, {0, 0}};
  return table;
}

Task_MT::Task_MT(String name, smart_ptr<ResourceMonitor> monitor)
    : UnknownImpl(std::move(name)), mMonitor(std::move(monitor)) {
  mCreatorContext.Clone(GetClientContext());
  if (mMonitor) mMonitor->Register();
}

Task_MT::~Task_MT() {
  if (mMonitor) mMonitor->UnRegister();
}

INTERFACE_ITEM const* Task_MT::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {
      {kIID_Task_MT, FaceOffset<I_Task_MT>(this)}, {kIID_Task_MT_Ex, FaceOffset<I_Task_MT_Ex>(this)}, {0, 0}};
  return table;
}

smart_ptr<I_RowSet> Task_MT::get_AffectedRecords() const {
  TaskLock guard(mTaskMutex);
  return mAffectedRecords;
}

void Task_MT::put_AffectedRecords(smart_ptr<I_RowSet> records) {
  TaskLock guard(mTaskMutex);
  mAffectedRecords = std::move(records);
}

int32_t Task_MT::get_Error() const {
  TaskLock guard(mTaskMutex);
  return mError;
}

void Task_MT::put_Error(int32_t error) {
  TaskLock guard(mTaskMutex);
  mError = error;
}

String Task_MT::get_Name() const {
  TaskLock guard(mTaskMutex);
  return mName;
}

void Task_MT::put_Name(String const& name) {
  TaskLock guard(mTaskMutex);
  mName = name;
}

I_Task::EState Task_MT::get_State() const {
  TaskLock guard(mTaskMutex);
  return mState;
}

void Task_MT::put_State(EState state) {
  smart_ptr<I_Task_MT> leftParent;  // released after the task mutex
  TaskLock guard(mTaskMutex);
  mState = state;
  if ((state == kFinished || state == kCancelled) && mParent) {
    TreeSide(mParent.get())->RemoveChildTask(smart_ptr<I_Task_MT>(this));
    leftParent = std::move(mParent);
  }
}

void Task_MT::Cancel() {
  TaskLock guard(mTaskMutex);
  std::vector<smart_ptr<I_Task_MT>> children;
  {
    TaskLock childGuard(mChildMutex);
    if (mChildren) {
      uint32_t const count = mChildren->get_Count();
      children.reserve(count);
      for (uint32_t i = 1; i <= count; ++i) children.push_back(mChildren->get_ItemAt(i));
    }
  }
  for (smart_ptr<I_Task_MT> const& child : children)
    if (child) child->Cancel();
  if (mState != kRunning && mState != kFinished) put_State(kCancelled);
}

smart_ptr<I_Task_MT> Task_MT::get_Child(uint32_t index) const {
  TaskLock guard(mChildMutex);
  if (!mChildren || index == 0 || index > mChildren->get_Count()) return nullptr;
  return mChildren->get_ItemAt(index);
}

uint32_t Task_MT::get_ChildCount() const {
  TaskLock guard(mChildMutex);
  return mChildren ? mChildren->get_Count() : 0;
}

// The parent's level is read before this task's mutex is taken: a parent
// that cancels its children holds its own task mutex while it takes theirs.
void Task_MT::put_Parent(smart_ptr<I_Task_MT> parent) {
  if (!parent) return;
  uint32_t const parentLevel = parent->get_TaskTreeLevel();
  TaskLock guard(mTaskMutex);
  if (mParent) return;
  mParent = parent;
  TreeSide(parent.get())->AddChildTask(smart_ptr<I_Task_MT>(this));
  mTreeLevel = parentLevel + 1;
}

uint32_t Task_MT::get_TaskTreeLevel() const {
  TaskLock guard(mTaskMutex);
  return mTreeLevel;
}

void Task_MT::AddChildTask(smart_ptr<I_Task_MT> child) {
  TaskLock guard(mChildMutex);
  if (!mChildren) mChildren = new ChildList();
  mChildren->AddItem(std::move(child));
}

void Task_MT::RemoveChildTask(smart_ptr<I_Task_MT> child) {
  TaskLock guard(mChildMutex);
  if (mChildren) mChildren->RemoveItem(child);
}

void Task_MT::OnException(xException& error, smart_ptr<ResourceMonitorList> visited) {
  smart_ptr<I_Task_MT> parent;
  {
    TaskLock guard(mTaskMutex);
    bool seen = false;
    if (visited)
      for (uint32_t i = 1; i <= visited->get_Count() && !seen; ++i) seen = visited->get_ItemAt(i) == mMonitor;
    if (!seen) {
      if (mMonitor) mMonitor->RegisterError(error);
      if (mParent) {
        if (!visited) visited = new ResourceMonitorList();
        visited->AddItem(mMonitor);
      }
    }
    parent = mParent;
  }
  if (get_ChildCount() > 0) Cancel();
  if (parent) TreeSide(parent.get())->OnException(error, visited);
}

void Task_MT::SetClientContext() const {
  GetClientContext()->Clone(&mCreatorContext);
}

}  // namespace tqr
