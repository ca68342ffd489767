#include "zshared/foundation/packets/packet_frame.h"

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/wire_format.h"

namespace tqr::wire {

namespace {
[[noreturn]] void ThrowBrokenFrame() {
  throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
}
}  // namespace

bool IsAcceptedVersion(uint16_t version) {
  return version == 0x300 || version == 0x310 || version == 0x352 || (version >= 0x360 && version <= 0x369) ||
         (version >= 0x370 && version <= 0x379) || version == 0x380;
}

void StorePacketHeader(const PacketHeader& header, uint8_t* out) {
  StoreBigEndian(kPacketMagic, out);
  StoreBigEndian(header.totalLength, out + 4);
  StoreBigEndian(header.version, out + 8);
  StoreBigEndian(header.receiverId, out + 10);
  StoreBigEndian(header.methodId, out + 14);
  StoreBigEndian(header.reserved, out + 18);
  StoreBigEndian(header.paramCount, out + 20);
  StoreBigEndian(header.bodyLength, out + 22);
}

PacketHeader LoadPacketHeader(const uint8_t* in) {
  PacketHeader header;
  header.totalLength = LoadBigEndian<uint32_t>(in + 4);
  header.version = LoadBigEndian<uint16_t>(in + 8);
  header.receiverId = LoadBigEndian<uint32_t>(in + 10);
  header.methodId = LoadBigEndian<uint32_t>(in + 14);
  header.reserved = LoadBigEndian<uint16_t>(in + 18);
  header.paramCount = LoadBigEndian<uint16_t>(in + 20);
  header.bodyLength = LoadBigEndian<uint32_t>(in + 22);
  return header;
}

void CheckPacketHeader(const PacketHeader& header, uint32_t maxTotal) {
  if (!IsAcceptedVersion(header.version))
    throw xConnectionError(ERR_CONNECTION_INCONSISTENT_RECEIVED_PACKET_VERSION,
                           "Received packet's version is inconsistent.");
  if (header.totalLength < kPacketOverhead || header.totalLength > maxTotal ||
      header.bodyLength != header.totalLength - kPacketOverhead)
    ThrowBrokenFrame();
}

void StoreEnvelopeHeader(const EnvelopeHeader& header, uint8_t* out) {
  StoreBigEndian(kEnvelopeMagic, out);
  StoreBigEndian(header.envelopeLength, out + 4);
  StoreBigEndian(header.plainLength, out + 8);
  StoreBigEndian(header.packedLength, out + 12);
}

EnvelopeHeader LoadEnvelopeHeader(const uint8_t* in) {
  EnvelopeHeader header;
  header.envelopeLength = LoadBigEndian<uint32_t>(in + 4);
  header.plainLength = LoadBigEndian<uint32_t>(in + 8);
  header.packedLength = LoadBigEndian<uint32_t>(in + 12);
  return header;
}

void CheckEnvelopeHeader(const EnvelopeHeader& header, uint32_t maxPlain) {
  if (uint64_t{header.packedLength} + kEnvelopeOverhead != header.envelopeLength) ThrowBrokenFrame();
  if (header.plainLength < kPacketOverhead || header.plainLength > maxPlain) ThrowBrokenFrame();
  if (header.packedLength == 0 || header.plainLength > uint64_t{header.packedLength} * kMaxInflateRatio)
    ThrowBrokenFrame();
}

uint32_t LoadWord(const uint8_t* in) {
  return LoadBigEndian<uint32_t>(in);
}

}  // namespace tqr::wire
