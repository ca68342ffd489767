// A value that writes several fields into a packet still counts as one
// parameter: however the writing ends, the writer's parameter count is left
// one above what it was when the guard was made.
#pragma once

#include <cstdint>

#include "zshared/foundation/packets/i_packet_snd.h"

namespace tqr {

class OneParameter {
 public:
  explicit OneParameter(I_PacketSnd* packet) : mPacket(packet), mCount(packet->get_ParamCount()) {}
  ~OneParameter() { mPacket->put_ParamCount(static_cast<uint16_t>(mCount + 1)); }
  OneParameter(const OneParameter&) = delete;
  OneParameter& operator=(const OneParameter&) = delete;

 private:
  I_PacketSnd* mPacket;
  uint16_t mCount;
};

}  // namespace tqr
