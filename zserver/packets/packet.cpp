#include "zserver/packets/packet.h"

namespace tqr {

Packet::Packet(I_Converter* converter, I_Compressor* compressor, uint16_t version)
    : mVersion(version), mConverter(converter), mCompressor(compressor) {}

Packet::~Packet() = default;

}  // namespace tqr
