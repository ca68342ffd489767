// A bounded first-in-first-out queue of notifications shared by any number of
// producers and consumers. A full queue drops its oldest notification; a
// closed queue refuses additions and answers null to takers, keeping what it
// holds until it is opened again.
//
// Locks: the waiters lock, then the queue lock. Producers take only the queue
// lock while adding and wake one consumer afterwards, so they never wait for
// sleeping consumers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>

#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locks/thread_mutex.h"
#include "zshared/foundation/notifications/notification.h"

namespace tqr {

class NotificationQueue : public UnknownImpl<ForeignPlugin_imp> {
 public:
  static constexpr uint32_t sMinNQSize = 1000;

  // The capacity is at least sMinNQSize.
  explicit NotificationQueue(uint32_t capacity);
  ~NotificationQueue() override;

  void Open() { mOpen.store(true); }
  // Also wakes every waiting consumer.
  void Close();
  bool isOpen() const { return mOpen.load(); }
  uint32_t get_Capacity() const { return mCapacity; }

  // The oldest notification, or null when the queue is closed or empty; never waits.
  smart_ptr<Notification> GetNotification();
  // As GetNotification, waiting while the queue is empty; the time-out in
  // milliseconds (0: no limit) counts for each wait. Null on time-out or close.
  smart_ptr<Notification> WaitForNotification(uint32_t timeoutMs);

  // For the notification centre: appends (dropping the oldest when full) and
  // wakes one waiting consumer; a closed queue drops the notification.
  void AddNotification(smart_ptr<Notification> notification);

  const INTERFACE_ITEM* GetInterfaceTable() const override;

 private:
  smart_ptr<Notification> TakeOldest();
  void NotifyWaiters();

  std::atomic<bool> mOpen{true};
  uint32_t mCapacity;
  std::deque<smart_ptr<Notification>> mQueue;
  Thread_Mutex_Win mQueueLock;
  Thread_Mutex_Win mWaitersLock;
  std::condition_variable_any mCondition;
  uint32_t mWaiting = 0;  // guarded by the waiters lock
};

// The process-wide queue (capacity 1000), made on first use.
smart_ptr<NotificationQueue> GetLocalNotificationQueue();

}  // namespace tqr
