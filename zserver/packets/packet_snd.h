// The writer of one wire packet: Begin, the parameters in the order the peer
// reads them, Send. The parameters go through the foundation's encoder
// (MemoryPacketSnd); Send frames them with header and trailer and hands the
// packet, or its compressed envelope above 1024 bytes when there is a
// compressor, to the stream in one write.
#pragma once

#include <cstdint>
#include <vector>

#include "zserver/packets/packet.h"
#include "zshared/foundation/packets/memory_packet_snd.h"

namespace tqr {

class I_OStream;

class PacketSnd final : public I_PacketSnd, public Packet {
 public:
  PacketSnd(I_OStream* stream, I_Converter* converter, I_Compressor* compressor, uint16_t version = 0);

  void Begin(uint32_t receiverId, uint32_t methodId, uint16_t version);
  // Frames the packet and writes it; stream errors pass out unchanged, a
  // stream that takes fewer bytes than given raises ERR_STREAM_WRITE_ERROR.
  // A packet that was never begun is never sent (an internal error).
  void Send();
  bool get_IsBegun() const { return mBegun; }

  uint32_t get_ReceiverID() const { return mReceiverId; }
  uint32_t get_MethodID() const { return mMethodId; }
  uint16_t get_ProtocolVersion() const override { return mVersion; }
  I_OStream* get_Stream() const { return mStream; }

  void put_Converter(I_Converter* converter) override;
  I_Converter* get_Converter() const override { return mConverter; }
  bool get_IsSingleByteEncoding() const override { return mBody.get_IsSingleByteEncoding(); }

  void put_ParamCount(uint16_t count) override { mBody.put_ParamCount(count); }
  uint16_t get_ParamCount() const override { return mBody.get_ParamCount(); }

  void put_BinaryParam(const void* bytes, uint32_t length) override { mBody.put_BinaryParam(bytes, length); }
  void put_BoolParam(bool value) override { mBody.put_BoolParam(value); }
  void put_ByteParam(uint8_t value) override { mBody.put_ByteParam(value); }
  void put_CharParam(int8_t value) override { mBody.put_CharParam(value); }
  void put_UCharParam(char16_t value) override { mBody.put_UCharParam(value); }
  void put_ShortParam(int16_t value) override { mBody.put_ShortParam(value); }
  void put_UShortParam(uint16_t value) override { mBody.put_UShortParam(value); }
  void put_LongParam(int32_t value) override { mBody.put_LongParam(value); }
  void put_ULongParam(uint32_t value) override { mBody.put_ULongParam(value); }
  void put_ObjectParam(uint32_t objectId) override { mBody.put_ObjectParam(objectId); }
  void put_FloatParam(float value) override { mBody.put_FloatParam(value); }
  void put_DoubleParam(double value) override { mBody.put_DoubleParam(value); }
  void put_LLongParam(int64_t value) override { mBody.put_LLongParam(value); }
  void put_ULLongParam(uint64_t value) override { mBody.put_ULLongParam(value); }
  void put_StringParam(const String& text) override { mBody.put_StringParam(text); }
  void put_CharStrParam(const char* text, int32_t length) override { mBody.put_CharStrParam(text, length); }
  void put_UCharStrParam(const char16_t* text, int32_t length) override {
    mBody.put_UCharStrParam(text, length);
  }

 private:
  std::vector<uint8_t> Frame() const;
  std::vector<uint8_t> Envelope(const std::vector<uint8_t>& packet) const;
  void Write(const std::vector<uint8_t>& bytes);

  I_OStream* mStream;
  MemoryPacketSnd mBody;
  bool mBegun = false;
};

}  // namespace tqr
