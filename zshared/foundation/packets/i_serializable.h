// Objects that write themselves into a packet and read themselves back. The
// bool argument is the caller's; the value classes ignore it.
#pragma once

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_PacketRcv;
class I_PacketSnd;

class I_Serializable : public I_Unknown {
 public:
  virtual void From(I_PacketRcv* packet, bool flag) = 0;
  virtual void To(I_PacketSnd* packet, bool flag) const = 0;

 protected:
  I_Serializable() = default;
  I_Serializable(const I_Serializable&) = default;
  I_Serializable& operator=(const I_Serializable&) = default;
};

}  // namespace tqr
