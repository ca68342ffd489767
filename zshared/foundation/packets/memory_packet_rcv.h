// An in-memory packet reader over a copy of a packet body (as MemoryPacketSnd
// writes it). Every read is checked against the bytes that remain: a read past
// the end throws xConnectionError ERR_CONNECTION_BROKEN_RECEIVED_PACKET and leaves the position unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zshared/foundation/packets/i_packet_rcv.h"

namespace tqr {

class MemoryPacketRcv final : public I_PacketRcv {
 public:
  explicit MemoryPacketRcv(std::vector<uint8_t> body, uint16_t paramCount = 0)
      : mBody(std::move(body)), mParamCount(paramCount) {}
  MemoryPacketRcv(const uint8_t* bytes, size_t length, uint16_t paramCount = 0)
      : mBody(bytes, bytes + length), mParamCount(paramCount) {}

  void SavePosition() override { mSaved = mPos; }
  void RestorePosition() override { mPos = mSaved; }

  void put_Converter(I_Converter* converter) override { mConverter = converter; }
  I_Converter* get_Converter() const override { return mConverter; }
  bool get_IsSingleByteEncoding() const override;

  uint16_t get_ParamCount() const override { return mParamCount; }
  // The newest version unless told otherwise.
  void put_ProtocolVersion(uint16_t version) { mVersion = version; }
  uint16_t get_ProtocolVersion() const override { return mVersion; }

  void get_BinaryParam(void* destination, uint32_t length) override;
  bool get_BoolParam() override;
  uint8_t get_ByteParam() override;
  int8_t get_CharParam() override;
  char16_t get_UCharParam() override;
  int16_t get_ShortParam() override;
  uint16_t get_UShortParam() override;
  int32_t get_LongParam() override;
  uint32_t get_ULongParam() override;
  uint32_t get_ObjectParam() override;
  float get_FloatParam() override;
  double get_DoubleParam() override;
  int64_t get_LLongParam() override;
  uint64_t get_ULLongParam() override;
  void get_StringParam(String& out) override;
  void get_CharStrParam(char* buffer, uint32_t capacity) override;
  void get_UCharStrParam(char16_t* buffer, uint32_t capacity) override;
  char16_t* get_NewUCharStrParam() override;
  void get_StringParamA(String& out) override;
  char* get_NewCharStrParam() override;

  uint32_t get_RemainingBytes() const override { return static_cast<uint32_t>(mBody.size() - mPos); }

 private:
  // The next length bytes, after checking that they exist; moves past them.
  const uint8_t* Take(size_t length);
  template <typename T>
  T TakeNumber();
  // Reads a string form's header; returns the count and sets kind (0 or 1).
  uint32_t TakeTextHeader(uint8_t& kind);
  // Decodes a string form's payload into out (room for count units, no
  // terminator); returns the units produced, at most count.
  uint32_t TakeUtf16(uint32_t count, uint8_t kind, char16_t* out);

  std::vector<uint8_t> mBody;
  size_t mPos = 0;
  size_t mSaved = 0;
  uint16_t mParamCount = 0;
  uint16_t mVersion = 0x380;
  I_Converter* mConverter = nullptr;
};

}  // namespace tqr
