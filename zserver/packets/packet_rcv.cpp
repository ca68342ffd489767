#include "zserver/packets/packet_rcv.h"

#include <algorithm>
#include <cstring>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/packet_frame.h"
#include "zshared/foundation/packets/wire_format.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

[[noreturn]] void ThrowBrokenWirePacket() {
  throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
}

// The most the buffer grows by before the bytes to fill it have arrived.
constexpr uint32_t kReadStep = 64u << 10;

}  // namespace

PacketRcv::PacketRcv(I_IStream* stream, I_Converter* converter, I_Compressor* compressor, uint16_t version)
    : Packet(converter, compressor, version), mStream(stream) {}

void PacketRcv::put_Converter(I_Converter* converter) {
  mConverter = converter;
  if (mBody) mBody->put_Converter(converter);
}

bool PacketRcv::get_IsSingleByteEncoding() const {
  return mConverter && mConverter->get_IsNotUTF16();
}

MemoryPacketRcv& PacketRcv::Body() {
  if (!mBody) ThrowBrokenWirePacket();
  return *mBody;
}

void PacketRcv::ReadInto(std::vector<uint8_t>& out, uint32_t n, bool first) {
  uint32_t done = 0;
  while (done < n) {
    const uint32_t step = std::min(n - done, kReadStep);
    const size_t at = out.size();
    out.resize(at + step);
    mStream->get(static_cast<void*>(out.data() + at), step);
    const uint32_t got = mStream->get_LastCount();
    if (got != step) {
      out.resize(at + std::min(got, step));
      if (first && done == 0 && got == 0) throw xStreamError(ERR_STREAM_EOF, "Stream EOF reached.");
      throw xStreamError(ERR_STREAM_PARTIAL_DATA, "Stream partial data.");
    }
    done += step;
  }
}

void PacketRcv::Read() {
  mBody.reset();
  mParamCount = 0;
  mTotalLength = 0;
  std::vector<uint8_t> magic;
  ReadInto(magic, 4, true);
  const uint32_t word = wire::LoadWord(magic.data());
  if (word == wire::kPacketMagic)
    ReadPlain();
  else if (word == wire::kEnvelopeMagic && mCompressor)
    ReadEnvelope();
  else
    ThrowBrokenWirePacket();
}

void PacketRcv::TakeBody(std::vector<uint8_t> body, uint16_t paramCount) {
  mParamCount = paramCount;
  mBody = std::make_unique<MemoryPacketRcv>(std::move(body), paramCount);
  mBody->put_Converter(mConverter);
  mBody->put_ProtocolVersion(mVersion);
}

void PacketRcv::ReadPlain() {
  std::vector<uint8_t> head(4);
  wire::StoreBigEndian(wire::kPacketMagic, head.data());
  ReadInto(head, wire::kPacketHeaderBytes - 4);
  const wire::PacketHeader header = wire::LoadPacketHeader(head.data());
  wire::CheckPacketHeader(header, mMaxPacketBytes);
  std::vector<uint8_t> body;
  ReadInto(body, header.bodyLength);
  std::vector<uint8_t> trailer;
  ReadInto(trailer, wire::kPacketTrailerBytes);
  if (wire::LoadWord(trailer.data()) != wire::kPacketTrailer) ThrowBrokenWirePacket();
  mVersion = header.version;
  mReceiverId = header.receiverId;
  mMethodId = header.methodId;
  mReserved = header.reserved;
  mTotalLength = header.totalLength;
  TakeBody(std::move(body), header.paramCount);
}

void PacketRcv::ReadEnvelope() {
  std::vector<uint8_t> head(4);
  wire::StoreBigEndian(wire::kEnvelopeMagic, head.data());
  ReadInto(head, wire::kEnvelopeHeaderBytes - 4);
  const wire::EnvelopeHeader envelope = wire::LoadEnvelopeHeader(head.data());
  wire::CheckEnvelopeHeader(envelope, mMaxPacketBytes);
  std::vector<uint8_t> packed;
  ReadInto(packed, envelope.packedLength);
  std::vector<uint8_t> trailer;
  ReadInto(trailer, wire::kPacketTrailerBytes);
  if (wire::LoadWord(trailer.data()) != wire::kEnvelopeTrailer) ThrowBrokenWirePacket();

  // Inflating stops at P: the target is P bytes, and zlib writes no further.
  std::vector<uint8_t> plain(envelope.plainLength);
  mCompressor->PrepareUncompress(plain.data(), envelope.plainLength);
  uint64_t produced = 0;
  const uint32_t portion = mCompressor->get_BufferSize();
  if (portion == 0) ThrowBrokenWirePacket();
  try {
    for (size_t at = 0; at < packed.size(); at += portion) {
      const auto n = static_cast<uint32_t>(std::min<size_t>(portion, packed.size() - at));
      std::memcpy(mCompressor->get_Buffer(), packed.data() + at, n);
      produced += mCompressor->Uncompress(n);
      mCompressor->ResetBuffer(false);
    }
  } catch (const xCompressorError&) {
    // Damaged packed bytes are a broken packet, as a wrong length is.
    mCompressor->FinalizeUncompress();
    ThrowBrokenWirePacket();
  }
  mCompressor->FinalizeUncompress();
  if (produced != envelope.plainLength) ThrowBrokenWirePacket();

  if (wire::LoadWord(plain.data()) != wire::kPacketMagic) ThrowBrokenWirePacket();
  const wire::PacketHeader header = wire::LoadPacketHeader(plain.data());
  if (!wire::IsAcceptedVersion(header.version))
    throw xConnectionError(ERR_CONNECTION_INCONSISTENT_RECEIVED_PACKET_VERSION,
                           "Received packet's version is inconsistent.");
  if (header.totalLength != envelope.plainLength) ThrowBrokenWirePacket();
  wire::CheckPacketHeader(header, mMaxPacketBytes);
  const uint8_t* begin = plain.data() + wire::kPacketHeaderBytes;
  const uint8_t* end = plain.data() + header.totalLength - wire::kPacketTrailerBytes;
  if (wire::LoadWord(end) != wire::kPacketTrailer) ThrowBrokenWirePacket();
  mVersion = header.version;
  mReceiverId = header.receiverId;
  mMethodId = header.methodId;
  mReserved = header.reserved;
  mTotalLength = header.totalLength;
  TakeBody(std::vector<uint8_t>(begin, end), header.paramCount);
}

}  // namespace tqr
