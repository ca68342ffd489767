#include "zserver/packets/packet_snd.h"

#include <cstring>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/packet_frame.h"
#include "zshared/foundation/packets/wire_format.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

PacketSnd::PacketSnd(I_OStream* stream, I_Converter* converter, I_Compressor* compressor, uint16_t version)
    : Packet(converter, compressor, version), mStream(stream) {
  mBody.put_Converter(converter);
  mBody.put_ProtocolVersion(version);
}

void PacketSnd::put_Converter(I_Converter* converter) {
  mConverter = converter;
  mBody.put_Converter(converter);
}

void PacketSnd::Begin(uint32_t receiverId, uint32_t methodId, uint16_t version) {
  mReceiverId = receiverId;
  mMethodId = methodId;
  mVersion = version;
  mBegun = true;
  mBody = MemoryPacketSnd();
  mBody.put_Converter(mConverter);
  mBody.put_ProtocolVersion(version);
}

std::vector<uint8_t> PacketSnd::Frame() const {
  const std::vector<uint8_t>& body = mBody.get_Body();
  if (body.size() > UINT32_MAX - wire::kPacketOverhead)
    throw xConnectionError(ERR_CONNECTION_ERROR, "The packet is too long to send.");
  wire::PacketHeader header;
  header.bodyLength = static_cast<uint32_t>(body.size());
  header.totalLength = header.bodyLength + wire::kPacketOverhead;
  header.version = mVersion;
  header.receiverId = mReceiverId;
  header.methodId = mMethodId;
  header.reserved = 0;  // whatever a request carried
  header.paramCount = mBody.get_ParamCount();
  std::vector<uint8_t> packet(header.totalLength);
  wire::StorePacketHeader(header, packet.data());
  if (!body.empty()) std::memcpy(packet.data() + wire::kPacketHeaderBytes, body.data(), body.size());
  wire::StoreBigEndian(wire::kPacketTrailer, packet.data() + wire::kPacketHeaderBytes + body.size());
  return packet;
}

std::vector<uint8_t> PacketSnd::Envelope(const std::vector<uint8_t>& packet) const {
  const auto plain = static_cast<uint32_t>(packet.size());
  const uint32_t bound = mCompressor->EstimateMaxCompressedBytesFor(plain);
  std::vector<uint8_t> envelope(wire::kEnvelopeHeaderBytes);
  envelope.reserve(size_t{bound} + wire::kEnvelopeOverhead);
  mCompressor->PrepareCompress(packet.data(), plain);
  for (;;) {
    const uint32_t ready = mCompressor->Compress();
    if (ready == 0) break;
    const uint8_t* work = mCompressor->get_Buffer();
    envelope.insert(envelope.end(), work, work + ready);
    mCompressor->ResetBuffer(true);
  }
  mCompressor->FinalizeCompress();
  wire::EnvelopeHeader header;
  header.plainLength = plain;
  header.packedLength = static_cast<uint32_t>(envelope.size() - wire::kEnvelopeHeaderBytes);
  header.envelopeLength = header.packedLength + wire::kEnvelopeOverhead;
  wire::StoreEnvelopeHeader(header, envelope.data());
  uint8_t trailer[4];
  wire::StoreBigEndian(wire::kEnvelopeTrailer, trailer);
  envelope.insert(envelope.end(), trailer, trailer + 4);
  return envelope;
}

void PacketSnd::Write(const std::vector<uint8_t>& bytes) {
  const auto n = static_cast<uint32_t>(bytes.size());
  mStream->put(static_cast<const void*>(bytes.data()), n);
  if (mStream->get_LastCount() != n) throw xStreamError(ERR_STREAM_WRITE_ERROR, "Stream write error.");
}

void PacketSnd::Send() {
  if (!mBegun)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__, "a packet that was never begun");
  std::vector<uint8_t> packet = Frame();
  if (mCompressor && packet.size() > wire::kEnvelopeThreshold)
    Write(Envelope(packet));
  else
    Write(packet);
  mStream->Flush();
}

}  // namespace tqr
