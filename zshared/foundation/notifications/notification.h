// One message published on a named channel, with its wire form: time stamp
// (i64), connection serial (u64 whose high half is 0), channel and message
// (packet strings), system flag (1 byte), priority (u16).
#pragma once

#include <cstdint>

#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Chosen by the publisher; system notifications carry 0.
enum ENotificationPriority : uint16_t {
  kNotificationPrioritySystem = 0,
};

class Notification : public UnknownImpl<I_Serializable, ForeignPlugin_imp> {
 public:
  Notification() = default;
  Notification(int64_t time, uint32_t connectionSerial, String channel, String message, bool system,
               ENotificationPriority priority);

  int64_t get_Time() const { return mTime; }
  uint32_t get_ConnectionSerial() const { return mSerial; }
  const String& get_Channel() const { return mChannel; }
  const String& get_Message() const { return mMessage; }
  bool get_IsSystem() const { return mSystem; }
  ENotificationPriority get_Priority() const { return mPriority; }

  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

  // {1901, the serializable part}, {608, the attachment part}.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

 private:
  int64_t mTime = 0;
  uint32_t mSerial = 0;
  String mChannel;
  String mMessage;
  bool mSystem = false;
  ENotificationPriority mPriority = kNotificationPrioritySystem;
};

}  // namespace tqr
