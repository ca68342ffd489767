// The reader of one wire packet: Read takes a plain packet or an envelope
// from the stream, checks its frame, and the get_ operations then read the
// parameters through the foundation's decoder (MemoryPacketRcv), which never
// reads past the body. A peer cannot make the reader allocate what it merely
// claims: lengths above the maximum packet size are refused, and the buffer
// grows with the bytes actually received.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zserver/packets/packet.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"

namespace tqr {

class I_IStream;

class PacketRcv final : public I_PacketRcv, public Packet {
 public:
  // Covers the largest packet the server writes: a record set or a BLOB of
  // a few hundred megabytes.
  static constexpr uint32_t kDefaultMaxPacketBytes = 512u << 20;

  PacketRcv(I_IStream* stream, I_Converter* converter, I_Compressor* compressor, uint16_t version = 0);

  void put_MaxPacketBytes(uint32_t bytes) { mMaxPacketBytes = bytes; }
  uint32_t get_MaxPacketBytes() const { return mMaxPacketBytes; }

  // Reads one packet. Broken frames raise ERR_CONNECTION_BROKEN_RECEIVED_PACKET,
  // a version outside the accepted set ERR_CONNECTION_INCONSISTENT_RECEIVED_PACKET_VERSION;
  // a stream that ends early raises ERR_STREAM_EOF (before the first byte) or
  // ERR_STREAM_PARTIAL_DATA.
  void Read();

  uint32_t get_PacketLength() const { return mTotalLength; }
  uint32_t get_ReceiverID() const { return mReceiverId; }
  uint32_t get_MethodID() const { return mMethodId; }
  uint16_t get_ProtocolVersion() const override { return mVersion; }
  I_IStream* get_Stream() const { return mStream; }

  void SavePosition() override { Body().SavePosition(); }
  void RestorePosition() override { Body().RestorePosition(); }

  void put_Converter(I_Converter* converter) override;
  I_Converter* get_Converter() const override { return mConverter; }
  bool get_IsSingleByteEncoding() const override;

  uint16_t get_ParamCount() const override { return mParamCount; }

  void get_BinaryParam(void* destination, uint32_t length) override {
    Body().get_BinaryParam(destination, length);
  }
  bool get_BoolParam() override { return Body().get_BoolParam(); }
  uint8_t get_ByteParam() override { return Body().get_ByteParam(); }
  int8_t get_CharParam() override { return Body().get_CharParam(); }
  char16_t get_UCharParam() override { return Body().get_UCharParam(); }
  int16_t get_ShortParam() override { return Body().get_ShortParam(); }
  uint16_t get_UShortParam() override { return Body().get_UShortParam(); }
  int32_t get_LongParam() override { return Body().get_LongParam(); }
  uint32_t get_ULongParam() override { return Body().get_ULongParam(); }
  uint32_t get_ObjectParam() override { return Body().get_ObjectParam(); }
  float get_FloatParam() override { return Body().get_FloatParam(); }
  double get_DoubleParam() override { return Body().get_DoubleParam(); }
  int64_t get_LLongParam() override { return Body().get_LLongParam(); }
  uint64_t get_ULLongParam() override { return Body().get_ULLongParam(); }
  void get_StringParam(String& out) override { Body().get_StringParam(out); }
  void get_CharStrParam(char* buffer, uint32_t capacity) override {
    Body().get_CharStrParam(buffer, capacity);
  }
  void get_UCharStrParam(char16_t* buffer, uint32_t capacity) override {
    Body().get_UCharStrParam(buffer, capacity);
  }
  char16_t* get_NewUCharStrParam() override { return Body().get_NewUCharStrParam(); }
  void get_StringParamA(String& out) override { Body().get_StringParamA(out); }
  char* get_NewCharStrParam() override { return Body().get_NewCharStrParam(); }
  uint32_t get_RemainingBytes() const override { return mBody ? mBody->get_RemainingBytes() : 0; }

 private:
  // The decoder of the packet read; before a Read every parameter read is a
  // read past the end.
  MemoryPacketRcv& Body();
  // Exactly n bytes appended to out, the buffer growing as they arrive.
  void ReadInto(std::vector<uint8_t>& out, uint32_t n, bool first = false);
  void ReadPlain();
  void ReadEnvelope();
  // Takes the frame of a whole packet of a checked header: trailer and body.
  void TakeBody(std::vector<uint8_t> body, uint16_t paramCount);

  I_IStream* mStream;
  uint32_t mMaxPacketBytes = kDefaultMaxPacketBytes;
  uint32_t mTotalLength = 0;
  uint16_t mParamCount = 0;
  std::unique_ptr<MemoryPacketRcv> mBody;
};

}  // namespace tqr
