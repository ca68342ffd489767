// The value contract: every typed datum (a field's current value, an
// expression result, a parameter, a property value, a value in a packet) is an
// object behind I_Value. A value keeps one type code for life, is nullable or
// not, and has a text form, raw in-memory bytes, a binary representation for
// disk (little-endian), an index key form and a packet form (I_Serializable).
// Operations are declared in their fixed slot order.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class String;

class I_Value : public I_Unknown {
 public:
  // With copyData false the clone holds the type's empty value (NULL where
  // nullable). The is-remote flag is copied either way.
  virtual smart_ptr<I_Value> Clone(bool copyData = true) const = 0;

  virtual uint32_t get_Allocated() const = 0;
  virtual bool put_Allocated(uint32_t size) = 0;
  virtual uint32_t get_ByteLength() const = 0;
  virtual void put_ByteLength(uint32_t length) = 0;
  virtual uint32_t get_ByteLengthForIndex() const = 0;
  virtual VALUE_CATEGORY get_Category() const = 0;
  virtual bool get_IsNullable() const = 0;
  virtual bool get_IsNull() const = 0;
  virtual void put_IsNull(bool isNull) = 0;
  virtual bool get_IsRemote() const = 0;
  virtual void put_IsRemote(bool isRemote) = 0;
  virtual uint32_t get_Length() const = 0;
  virtual uint32_t get_MaxChars() const = 0;
  virtual uint32_t get_StorageSize() const = 0;
  virtual uint32_t get_Type() const = 0;
  virtual String get_TypeString(const char* locale = nullptr) const = 0;
  virtual COMPARE_TYPE get_CompareType() const = 0;
  virtual void put_CompareType(COMPARE_TYPE type) = 0;
  virtual const char* begin() const = 0;
  virtual const char* end() const = 0;
  // Converts the source into this value's type; a NULL source makes this NULL.
  virtual void Assign(const I_Value& source) = 0;
  virtual uint32_t CopyToIndex(void* key, bool swap) const = 0;
  virtual void CopyFromIndex(const void* key, bool swap) = 0;
  virtual int Compare(const I_Value& other, COMPARE_TYPE type = NatureCompare) const = 0;
  virtual int CompareToIndexValue(const I_Value* value, const void* key, uint32_t keyLength,
                                  bool swapped) const = 0;
  virtual int CompareIndexValues(const void* keyA, const void* keyB, bool swapped) const = 0;
  virtual int CompareOnlyValueTo(const char* raw) const = 0;
  // Text into a caller's buffer of max characters plus a terminator; the
  // result points at the written terminator.
  virtual char16_t* get_String(char16_t* buffer, int max) const = 0;
  virtual char* get_String(char* buffer, int max) const = 0;
  // Text form, cut to limit characters; -1 for all of it.
  virtual String get_String(int limit = -1) const = 0;
  virtual void put_String(const char* begin, const char* end = nullptr) = 0;
  virtual void put_String(const char16_t* begin, const char16_t* end = nullptr) = 0;
  virtual void put_String(const String& text) = 0;

  virtual void put_Boolean(bool value) = 0;
  virtual bool get_Boolean() const = 0;
  virtual void put_Byte(uint8_t value) = 0;
  virtual uint8_t get_Byte() const = 0;
  virtual void put_Short(int16_t value) = 0;
  virtual int16_t get_Short() const = 0;
  virtual void put_UShort(uint16_t value) = 0;
  virtual uint16_t get_UShort() const = 0;
  virtual void put_Medium(int32_t value) = 0;
  virtual int32_t get_Medium() const = 0;
  virtual void put_Long(int32_t value) = 0;
  virtual int32_t get_Long() const = 0;
  virtual void put_ULong(uint32_t value) = 0;
  virtual uint32_t get_ULong() const = 0;
  virtual void put_LLong(int64_t value) = 0;
  virtual int64_t get_LLong() const = 0;
  virtual void put_ULLong(uint64_t value) = 0;
  virtual uint64_t get_ULLong() const = 0;
  virtual void put_Float(float value) = 0;
  virtual float get_Float() const = 0;
  virtual void put_Double(double value) = 0;
  virtual double get_Double() const = 0;

  // Writes the payload found at source, bytes reversed, to target.
  virtual void SwapBytes(const void* source, void* target) = 0;
  // Reverses a payload-sized block in place.
  virtual void SwapBytes(void* block) const = 0;
  // Reverses the value's own payload.
  virtual void SwapBytes() = 0;
  virtual uint32_t get_BinaryRepresentationByteLength() const = 0;
  virtual void FromBinaryRepresentation(const char* bytes) = 0;
  virtual void ToBinaryRepresentation(char* bytes) const = 0;
  // The first value of a counter; the value becomes not NULL.
  virtual void Init() = 0;
  virtual void Increment() = 0;

 protected:
  I_Value() = default;
  I_Value(const I_Value&) = default;
  I_Value& operator=(const I_Value&) = default;
};

}  // namespace tqr
