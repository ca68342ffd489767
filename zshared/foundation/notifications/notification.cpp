#include "zshared/foundation/notifications/notification.h"

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"

namespace tqr {

Notification::Notification(int64_t time, uint32_t connectionSerial, String channel, String message,
                           bool system, ENotificationPriority priority)
    : mTime(time),
      mSerial(connectionSerial),
      mChannel(std::move(channel)),
      mMessage(std::move(message)),
      mSystem(system),
      mPriority(priority) {}

void Notification::To(I_PacketSnd* packet, bool) const {
  packet->put_LLongParam(mTime);
  packet->put_ULLongParam(mSerial);
  packet->put_StringParam(mChannel);
  packet->put_StringParam(mMessage);
  packet->put_BoolParam(mSystem);
  packet->put_UShortParam(mPriority);
}

void Notification::From(I_PacketRcv* packet, bool) {
  mTime = packet->get_LLongParam();
  mSerial = uint32_t(packet->get_ULLongParam());
  packet->get_StringParam(mChannel);
  packet->get_StringParam(mMessage);
  mSystem = packet->get_BoolParam();
  mPriority = ENotificationPriority(packet->get_UShortParam());
}

const INTERFACE_ITEM* Notification::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {
      {kIID_Serializable, FaceOffset<I_Serializable>(this)},
      {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
      {0, 0},
  };
  return table;
}

}  // namespace tqr
