// The process's notification centre. In server mode (gKernelInServerMode)
// the subscribers are the client handlers of the calling threads, and a post
// is pushed to each subscribed handler; otherwise the process is the only
// subscriber, its subscriptions are a list of channel names, and a post goes
// into the local notification queue. "schemaChanges" and "sysErrors" belong
// to the system: only the kernel posts into them, and their flags tell the
// posters whether anyone listens.
//
// Locks: the engine lock, then the foundation's notification-centre lock.
// Posting builds the records under both, and delivers them after releasing
// them: on the posting thread, or, when an outer frame of that thread still
// holds the engine lock, on a pool thread. Deliveries keep the order of the
// posts. UnSubscribeAll, which the server calls before a handler goes away,
// drops the handler's pending deliveries and waits for one that is running.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/base/context/i_notification_center.h"

namespace tqr {

class NotificationCenter final : public UnknownImpl<I_NotificationCenter> {
 public:
  NotificationCenter();
  NotificationCenter(NotificationCenter const&) = delete;
  NotificationCenter& operator=(NotificationCenter const&) = delete;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  smart_ptr<ChannelList> GetChannels() override;
  smart_ptr<ChannelList> GetSystemChannels() override;
  smart_ptr<ChannelList> GetSubscribedChannels() override;
  void Subscribe(String const& channel) override;
  void UnSubscribe(String const& channel) override;
  void UnSubscribeAll() override;
  void Notify(String const& channel, String const& payload, ENotificationPriority priority) override;

  void NotifySchemaChangesChannel(String const& payload);
  void NotifySysErrorsChannel(String const& payload);

  // Whether "schemaChanges" and "sysErrors" have a subscriber.
  std::atomic<bool> mSchemaChangesSubscribed{false};
  std::atomic<bool> mSysErrorsSubscribed{false};

 private:
  struct Delivery {
    I_ClientHandler* mHandler;  // null: the local queue
    smart_ptr<Notification> mNotification;
  };

  void NotifyEx(String const& channel, String const& payload, bool isSystem, ENotificationPriority priority);
  std::vector<Delivery> Collect_(String const& channel, String const& payload, bool isSystem,
                                 ENotificationPriority priority);
  void SetSystemFlag_(String const& channel, bool subscribed);
  // A drain handed to the pool; when the pool is destroyed before running
  // it, the next post drains instead.
  struct PoolDrain {
    PoolDrain() = default;
    PoolDrain(PoolDrain const&) = delete;
    PoolDrain& operator=(PoolDrain const&) = delete;
    ~PoolDrain();

    smart_ptr<NotificationCenter> mCenter;
    bool mRan = false;
  };

  void Deliver_(std::vector<Delivery> batch);
  void Drain_();
  void AbandonDrain_();
  // Drops the handler's pending deliveries and waits for a running one.
  void ForgetHandler_(I_ClientHandler* handler);

  std::map<String, std::vector<I_ClientHandler*>> mSubscriptions;
  smart_ptr<ChannelList> mLocalChannels;
  smart_ptr<ChannelList> mSystemChannels;

  std::mutex mDeliveryMutex;
  std::condition_variable mDeliveryChanged;
  std::deque<Delivery> mPending;
  bool mDraining = false;
  std::thread::id mDrainer;
  I_ClientHandler* mPushingTo = nullptr;
};

smart_ptr<NotificationCenter> GetNotificationCenterEx();
smart_ptr<I_NotificationCenter> GetNotificationCenter();

}  // namespace tqr
