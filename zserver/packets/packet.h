// What the packet writer and reader share: the header fields of one packet
// and the connection's converter (borrowed) and compressor (one reference).
// The frame's byte layout is in zshared/foundation/packets/packet_frame.h.
#pragma once

#include <cstdint>

#include "zshared/foundation/compression/compressor.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_Converter;

class Packet {
 public:
  virtual ~Packet();
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;

  uint16_t get_Reserved() const { return mReserved; }

 protected:
  Packet(I_Converter* converter, I_Compressor* compressor, uint16_t version);

  uint16_t mVersion;
  uint32_t mReceiverId = 0;
  uint32_t mMethodId = 0xFFFFFFFF;
  uint16_t mReserved = 0;
  I_Converter* mConverter;
  smart_ptr<I_Compressor> mCompressor;
};

}  // namespace tqr
