#include "zkernel/base/context/notification_center.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/notifications/notification_queue.h"
#include "zshared/foundation/threads/thread_pool.h"

namespace tqr {
namespace {

char16_t const kSchemaChanges[] = u"schemaChanges";
char16_t const kSysErrors[] = u"sysErrors";

bool Contains(ChannelList const& list, String const& channel) {
  for (uint32_t i = 1; i <= list.get_Count(); ++i)
    if (list.get_ItemAt(i) == channel) return true;
  return false;
}

}  // namespace

NotificationCenter::NotificationCenter()
    : mLocalChannels(new ChannelList(10)), mSystemChannels(new ChannelList(10)) {
  mSystemChannels->Append(String(kSchemaChanges));
  mSystemChannels->Append(String(kSysErrors));
}

INTERFACE_ITEM const* NotificationCenter::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{1, FaceOffset<I_NotificationCenter>(this)}, {0, 0}};
  return table;
}

smart_ptr<ChannelList> NotificationCenter::GetChannels() {
  std::lock_guard lock(GetNotificationCenterLock());
  if (!gKernelInServerMode) return mLocalChannels;
  if (mSubscriptions.empty()) return {};
  smart_ptr<ChannelList> channels(new ChannelList(10));
  for (auto const& [channel, handlers] : mSubscriptions) channels->Append(channel);
  return channels;
}

smart_ptr<ChannelList> NotificationCenter::GetSystemChannels() {
  return mSystemChannels;
}

smart_ptr<ChannelList> NotificationCenter::GetSubscribedChannels() {
  std::lock_guard lock(GetNotificationCenterLock());
  if (!gKernelInServerMode) return mLocalChannels;
  I_ClientHandler* const handler = GetClientContext()->ClientHandler;
  if (!handler) return {};
  smart_ptr<ChannelList> channels;
  for (auto const& [channel, handlers] : mSubscriptions) {
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) continue;
    if (!channels) channels = smart_ptr<ChannelList>(new ChannelList(10));
    channels->Append(channel);
  }
  return channels;
}

void NotificationCenter::SetSystemFlag_(String const& channel, bool subscribed) {
  if (channel == kSchemaChanges) mSchemaChangesSubscribed = subscribed;
  if (channel == kSysErrors) mSysErrorsSubscribed = subscribed;
}

void NotificationCenter::Subscribe(String const& channel) {
  std::lock_guard lock(GetNotificationCenterLock());
  if (gKernelInServerMode) {
    I_ClientHandler* const handler = GetClientContext()->ClientHandler;
    if (handler && handler->get_HasNotificationConnection()) {
      std::vector<I_ClientHandler*>& handlers = mSubscriptions[channel];
      if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
    }
  } else if (!Contains(*mLocalChannels, channel)) {
    mLocalChannels->Append(channel);
  }
  SetSystemFlag_(channel, true);
}

void NotificationCenter::UnSubscribe(String const& channel) {
  std::lock_guard lock(GetNotificationCenterLock());
  if (gKernelInServerMode) {
    I_ClientHandler* const handler = GetClientContext()->ClientHandler;
    auto it = mSubscriptions.find(channel);
    if (handler && it != mSubscriptions.end()) {
      std::vector<I_ClientHandler*>& handlers = it->second;
      if (auto at = std::find(handlers.begin(), handlers.end(), handler); at != handlers.end())
        handlers.erase(at);
      if (handlers.empty()) mSubscriptions.erase(it);
    }
    if (!mSubscriptions.contains(channel)) SetSystemFlag_(channel, false);
    return;
  }
  if (!Contains(*mLocalChannels, channel)) return;
  std::vector<String> kept;
  for (uint32_t i = 1; i <= mLocalChannels->get_Count(); ++i)
    if (mLocalChannels->get_ItemAt(i) != channel) kept.push_back(mLocalChannels->get_ItemAt(i));
  mLocalChannels->Clear();
  for (String& name : kept) mLocalChannels->Append(std::move(name));
  SetSystemFlag_(channel, false);
}

void NotificationCenter::UnSubscribeAll() {
  std::lock_guard lock(GetNotificationCenterLock());
  if (!gKernelInServerMode) {
    mLocalChannels->Clear();
    mSchemaChangesSubscribed = false;
    mSysErrorsSubscribed = false;
    return;
  }
  if (smart_ptr<ChannelList> channels = GetChannels())
    for (uint32_t i = 1; i <= channels->get_Count(); ++i) UnSubscribe(channels->get_ItemAt(i));
  if (I_ClientHandler* const handler = GetClientContext()->ClientHandler) ForgetHandler_(handler);
}

void NotificationCenter::Notify(String const& channel, String const& payload,
                                ENotificationPriority priority) {
  if (Contains(*mSystemChannels, channel))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Notify into the system channel");
  NotifyEx(channel, payload, false, priority);
}

void NotificationCenter::NotifySchemaChangesChannel(String const& payload) {
  NotifyEx(String(kSchemaChanges), payload, true, kNotificationPrioritySystem);
}

void NotificationCenter::NotifySysErrorsChannel(String const& payload) {
  NotifyEx(String(kSysErrors), payload, true, kNotificationPrioritySystem);
}

void NotificationCenter::NotifyEx(String const& channel, String const& payload, bool isSystem,
                                  ENotificationPriority priority) {
  std::vector<Delivery> batch;
  {
    StGlobalEngineLock engine;
    std::lock_guard lock(GetNotificationCenterLock());
    batch = Collect_(channel, payload, isSystem, priority);
  }
  if (!batch.empty()) Deliver_(std::move(batch));
}

std::vector<NotificationCenter::Delivery> NotificationCenter::Collect_(String const& channel,
                                                                       String const& payload, bool isSystem,
                                                                       ENotificationPriority priority) {
  std::vector<Delivery> batch;
  if (gKernelInServerMode) {
    auto it = mSubscriptions.find(channel);
    if (it == mSubscriptions.end()) return batch;
    uint32_t const sender = GetClientContext()->ConnectionSerial;
    for (I_ClientHandler* handler : it->second) {
      smart_ptr<Notification> record(new Notification(static_cast<int64_t>(std::time(nullptr)), sender,
                                                      channel, payload, isSystem, priority));
      batch.push_back({handler, std::move(record)});
    }
  } else if (Contains(*mLocalChannels, channel)) {
    smart_ptr<Notification> record(
        new Notification(static_cast<int64_t>(std::time(nullptr)), 0, channel, payload, isSystem, priority));
    batch.push_back({nullptr, std::move(record)});
  }
  return batch;
}

void NotificationCenter::Deliver_(std::vector<Delivery> batch) {
  {
    std::lock_guard lock(mDeliveryMutex);
    for (Delivery& delivery : batch) mPending.push_back(std::move(delivery));
    if (mDraining) return;  // the running drainer takes them, in order
    mDraining = true;
    if (gIsGlobalLockTaken.Get() && gpThreadPool) {
      // An outer frame of this thread holds the engine lock: deliver where it is not held.
      auto drain = std::make_shared<PoolDrain>();
      drain->mCenter = smart_ptr<NotificationCenter>(this);
      gpThreadPool->push([drain] {
        drain->mRan = true;
        drain->mCenter->Drain_();
      });
      return;
    }
  }
  Drain_();
}

void NotificationCenter::Drain_() {
  std::unique_lock lock(mDeliveryMutex);
  mDrainer = std::this_thread::get_id();
  while (!mPending.empty()) {
    Delivery delivery = std::move(mPending.front());
    mPending.pop_front();
    mPushingTo = delivery.mHandler;
    lock.unlock();
    try {
      if (delivery.mHandler)
        delivery.mHandler->PushNotification(delivery.mNotification);
      else
        GetLocalNotificationQueue()->AddNotification(delivery.mNotification);
    } catch (std::exception const& error) {
      // One subscriber's failure must not keep the others from their notifications.
      LogWarning("Notification not delivered", error.what());
    }
    lock.lock();
    mPushingTo = nullptr;
    mDeliveryChanged.notify_all();
  }
  mDraining = false;
  mDrainer = std::thread::id();
  mDeliveryChanged.notify_all();
}

NotificationCenter::PoolDrain::~PoolDrain() {
  if (!mRan && mCenter) mCenter->AbandonDrain_();
}

void NotificationCenter::AbandonDrain_() {
  std::lock_guard lock(mDeliveryMutex);
  mDraining = false;
  mDeliveryChanged.notify_all();
}

void NotificationCenter::ForgetHandler_(I_ClientHandler* handler) {
  std::unique_lock lock(mDeliveryMutex);
  std::erase_if(mPending, [handler](Delivery const& delivery) { return delivery.mHandler == handler; });
  if (mDrainer == std::this_thread::get_id()) return;  // called from the handler's own push
  mDeliveryChanged.wait(lock, [this, handler] { return mPushingTo != handler; });
}

smart_ptr<NotificationCenter> GetNotificationCenterEx() {
  static smart_ptr<NotificationCenter> const center(new NotificationCenter);
  return center;
}

smart_ptr<I_NotificationCenter> GetNotificationCenter() {
  return GetNotificationCenterEx();
}

}  // namespace tqr
