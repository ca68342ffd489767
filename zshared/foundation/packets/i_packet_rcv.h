// The packet reader: the mirror of I_PacketSnd. Every get_ reads at the
// current position and moves past what it read. A read that would pass the
// end of the packet body throws xConnectionError ERR_CONNECTION_BROKEN_RECEIVED_PACKET and reads nothing.
#pragma once

#include <cstdint>

namespace tqr {

class String;
class I_Converter;

class I_PacketRcv {
 public:
  virtual ~I_PacketRcv() = default;

  // Remember the read position, and go back to it to read parameters again.
  virtual void SavePosition() = 0;
  virtual void RestorePosition() = 0;

  virtual void put_Converter(I_Converter* converter) = 0;
  virtual I_Converter* get_Converter() const = 0;
  virtual bool get_IsSingleByteEncoding() const = 0;

  virtual uint16_t get_ParamCount() const = 0;
  // The version of the packet being read: composite forms change with it.
  virtual uint16_t get_ProtocolVersion() const = 0;

  // Copies length bytes to destination; a null destination skips them.
  virtual void get_BinaryParam(void* destination, uint32_t length) = 0;
  virtual bool get_BoolParam() = 0;
  virtual uint8_t get_ByteParam() = 0;
  virtual int8_t get_CharParam() = 0;
  virtual char16_t get_UCharParam() = 0;
  virtual int16_t get_ShortParam() = 0;
  virtual uint16_t get_UShortParam() = 0;
  virtual int32_t get_LongParam() = 0;
  virtual uint32_t get_ULongParam() = 0;
  virtual uint32_t get_ObjectParam() = 0;
  virtual float get_FloatParam() = 0;
  virtual double get_DoubleParam() = 0;
  virtual int64_t get_LLongParam() = 0;
  virtual uint64_t get_ULLongParam() = 0;
  virtual void get_StringParam(String& out) = 0;
  // Into a caller's buffer; a text that does not fit with its zero throws.
  virtual void get_CharStrParam(char* buffer, uint32_t capacity) = 0;
  virtual void get_UCharStrParam(char16_t* buffer, uint32_t capacity) = 0;
  // Newly allocated with new[] and zero-terminated; null for an empty text.
  virtual char16_t* get_NewUCharStrParam() = 0;
  virtual void get_StringParamA(String& out) = 0;
  virtual char* get_NewCharStrParam() = 0;

  // Bytes of the body not read yet: lets readers of length-prefixed forms
  // check a length before they allocate for it.
  virtual uint32_t get_RemainingBytes() const = 0;

 protected:
  I_PacketRcv() = default;
  I_PacketRcv(const I_PacketRcv&) = default;
  I_PacketRcv& operator=(const I_PacketRcv&) = default;
};

}  // namespace tqr
