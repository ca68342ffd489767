#include "zshared/foundation/notifications/notification_queue.h"

#include <chrono>
#include <mutex>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/global_locks.h"

namespace tqr {

NotificationQueue::NotificationQueue(uint32_t capacity)
    : mCapacity(capacity < sMinNQSize ? sMinNQSize : capacity) {}

NotificationQueue::~NotificationQueue() {
  std::lock_guard<Thread_Mutex_Win> guard(mQueueLock);
  mQueue.clear();
}

void NotificationQueue::Close() {
  mOpen.store(false);
  std::lock_guard<Thread_Mutex_Win> guard(mWaitersLock);
  mCondition.notify_all();
}

smart_ptr<Notification> NotificationQueue::TakeOldest() {
  std::lock_guard<Thread_Mutex_Win> guard(mQueueLock);
  if (mQueue.empty()) return nullptr;
  smart_ptr<Notification> n = std::move(mQueue.front());
  mQueue.pop_front();
  return n;
}

smart_ptr<Notification> NotificationQueue::GetNotification() {
  if (!isOpen()) return nullptr;
  return TakeOldest();
}

smart_ptr<Notification> NotificationQueue::WaitForNotification(uint32_t timeoutMs) {
  smart_ptr<Notification> n = GetNotification();
  if (n || !isOpen()) return n;

  std::unique_lock<Thread_Mutex_Win> waiters(mWaitersLock);
  while (isOpen()) {
    // Look again under the waiters lock: an addition may have come in meanwhile.
    if ((n = TakeOldest())) return n;
    ++mWaiting;
    bool woken = true;
    if (timeoutMs == 0) {
      mCondition.wait(waiters);
    } else {
      woken =
          mCondition.wait_for(waiters, std::chrono::milliseconds(timeoutMs)) == std::cv_status::no_timeout;
    }
    --mWaiting;
    if (!woken) return nullptr;
    if (!isOpen()) return nullptr;
    if ((n = TakeOldest())) return n;
    // Another consumer was faster: wait again for the full time-out.
  }
  return nullptr;
}

void NotificationQueue::AddNotification(smart_ptr<Notification> notification) {
  if (!isOpen() || !notification) return;
  {
    std::lock_guard<Thread_Mutex_Win> guard(mQueueLock);
    if (mQueue.size() >= mCapacity) mQueue.pop_front();
    mQueue.push_back(std::move(notification));
  }
  NotifyWaiters();
}

void NotificationQueue::NotifyWaiters() {
  std::lock_guard<Thread_Mutex_Win> guard(mWaitersLock);
  if (mWaiting > 0) mCondition.notify_one();
}

const INTERFACE_ITEM* NotificationQueue::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)}, {0, 0}};
  return table;
}

smart_ptr<NotificationQueue> GetLocalNotificationQueue() {
  static smart_ptr<NotificationQueue>* holder = nullptr;
  std::lock_guard<Thread_Mutex_Win> guard(GetNotificationCenterLock());
  // Lives until the process ends, as the named locks do.
  if (!holder)
    holder = new smart_ptr<NotificationQueue>(new NotificationQueue(NotificationQueue::sMinNQSize));
  return *holder;
}

}  // namespace tqr
