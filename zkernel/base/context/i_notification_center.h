// Named channels between connections: a connection subscribes to a channel,
// any connection posts a text into it, and every subscriber receives a
// notification. Channel names compare exactly and need no declaration.
#pragma once

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/notifications/notification.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

using ChannelList = ArrayOfClasses<String>;

class I_NotificationCenter : public I_Unknown {
 public:
  // The channels that have subscribers; may be null when there is none.
  virtual smart_ptr<ChannelList> GetChannels() = 0;
  virtual smart_ptr<ChannelList> GetSystemChannels() = 0;
  // The channels the caller subscribes to; may be null when there is none.
  virtual smart_ptr<ChannelList> GetSubscribedChannels() = 0;
  virtual void Subscribe(String const& channel) = 0;
  virtual void UnSubscribe(String const& channel) = 0;
  virtual void UnSubscribeAll() = 0;
  // A system channel is refused with xFeatureError.
  virtual void Notify(String const& channel, String const& payload, ENotificationPriority priority) = 0;
};

}  // namespace tqr
