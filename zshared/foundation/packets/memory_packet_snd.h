// The encoder of a packet's parameters: collects the body of one packet in a
// growable buffer (no header, no stream; the server's wire packet frames it).
// Text follows the connection's converter: none gives UTF-16 little-endian
// (kind 0), a UTF-16 form gives UTF-16 in that form (kind 0), any other
// encoding gives its bytes (kind 1). Also used by code that needs a value's
// wire form as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zshared/foundation/packets/i_packet_snd.h"

namespace tqr {

class MemoryPacketSnd final : public I_PacketSnd {
 public:
  MemoryPacketSnd() = default;

  const std::vector<uint8_t>& get_Body() const { return mBody; }

  void put_Converter(I_Converter* converter) override { mConverter = converter; }
  I_Converter* get_Converter() const override { return mConverter; }
  bool get_IsSingleByteEncoding() const override;

  // The newest version unless told otherwise.
  void put_ProtocolVersion(uint16_t version) { mVersion = version; }
  uint16_t get_ProtocolVersion() const override { return mVersion; }

  void put_ParamCount(uint16_t count) override { mParamCount = count; }
  uint16_t get_ParamCount() const override { return mParamCount; }

  void put_BinaryParam(const void* bytes, uint32_t length) override;
  void put_BoolParam(bool value) override;
  void put_ByteParam(uint8_t value) override;
  void put_CharParam(int8_t value) override;
  void put_UCharParam(char16_t value) override;
  void put_ShortParam(int16_t value) override;
  void put_UShortParam(uint16_t value) override;
  void put_LongParam(int32_t value) override;
  void put_ULongParam(uint32_t value) override;
  void put_ObjectParam(uint32_t objectId) override;
  void put_FloatParam(float value) override;
  void put_DoubleParam(double value) override;
  void put_LLongParam(int64_t value) override;
  void put_ULLongParam(uint64_t value) override;
  void put_StringParam(const String& text) override;
  void put_CharStrParam(const char* text, int32_t length) override;
  void put_UCharStrParam(const char16_t* text, int32_t length) override;

 private:
  template <typename T>
  void AppendNumber(T value);
  void Append(const void* bytes, size_t length);
  // A text through the converter; without one, UTF-16 little-endian.
  void AppendText(const char16_t* text, uint32_t count);
  void AppendUtf16(const char16_t* text, uint32_t count);

  std::vector<uint8_t> mBody;
  uint16_t mParamCount = 0;
  uint16_t mVersion = 0x380;
  I_Converter* mConverter = nullptr;
};

}  // namespace tqr
