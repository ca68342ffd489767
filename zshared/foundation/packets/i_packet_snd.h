// The packet writer: values, properties, sets and notifications append their
// wire forms through it. Every put_ appends one parameter (numbers big-endian)
// and adds one to the parameter count; composite writers reset the count with
// put_ParamCount so that a whole object counts as one parameter.
#pragma once

#include <cstdint>

namespace tqr {

class String;
class I_Converter;

class I_PacketSnd {
 public:
  virtual ~I_PacketSnd() = default;

  virtual void put_Converter(I_Converter* converter) = 0;
  virtual I_Converter* get_Converter() const = 0;
  // True when a converter is set and its encoding is not a UTF-16 form.
  virtual bool get_IsSingleByteEncoding() const = 0;

  // The version of the packet being written: composite forms change with it.
  virtual uint16_t get_ProtocolVersion() const = 0;

  virtual void put_ParamCount(uint16_t count) = 0;
  virtual uint16_t get_ParamCount() const = 0;

  // The bytes as they stand, without a length.
  virtual void put_BinaryParam(const void* bytes, uint32_t length) = 0;
  virtual void put_BoolParam(bool value) = 0;
  virtual void put_ByteParam(uint8_t value) = 0;
  virtual void put_CharParam(int8_t value) = 0;
  virtual void put_UCharParam(char16_t value) = 0;
  virtual void put_ShortParam(int16_t value) = 0;
  virtual void put_UShortParam(uint16_t value) = 0;
  virtual void put_LongParam(int32_t value) = 0;
  virtual void put_ULongParam(uint32_t value) = 0;
  virtual void put_ObjectParam(uint32_t objectId) = 0;
  virtual void put_FloatParam(float value) = 0;
  virtual void put_DoubleParam(double value) = 0;
  virtual void put_LLongParam(int64_t value) = 0;
  virtual void put_ULLongParam(uint64_t value) = 0;
  virtual void put_StringParam(const String& text) = 0;
  // length -1: up to the terminating zero.
  virtual void put_CharStrParam(const char* text, int32_t length) = 0;
  virtual void put_UCharStrParam(const char16_t* text, int32_t length) = 0;

 protected:
  I_PacketSnd() = default;
  I_PacketSnd(const I_PacketSnd&) = default;
  I_PacketSnd& operator=(const I_PacketSnd&) = default;
};

}  // namespace tqr
