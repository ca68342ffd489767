// Raw byte values: one owned heap buffer with a fixed reservation, a length in
// use and a NULL flag. The reservation changes only through put_Allocated and
// the disk and packet readers; writes never grow it and cut longer data.
// Bytes compare unsigned and lexicographically (a prefix sorts first).
// Value_Raw_T binds the class to a type code; Value_Raw_Null_T is nullable.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/numeric/value_no_numbers.h"

namespace tqr {

class Value_Raw_imp : public UnknownImpl<Value_NoNumbers<I_Value>, I_ValueBinary, I_Serializable> {
 public:
  Value_Raw_imp() = default;
  Value_Raw_imp(uint32_t reservation, unsigned storagePrefix);
  Value_Raw_imp(const uint8_t* first, const uint8_t* last);
  Value_Raw_imp(const Value_Raw_imp& other);
  Value_Raw_imp& operator=(const Value_Raw_imp&) = delete;

  // I_Value, I_ValueBinary and I_Serializable, found by QueryInterface.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  // I_Value
  uint32_t get_Allocated() const override { return static_cast<uint32_t>(mReserveEnd - mBuffer.get()); }
  bool put_Allocated(uint32_t size) override;
  uint32_t get_ByteLength() const override { return get_Length(); }
  void put_ByteLength(uint32_t length) override;
  uint32_t get_ByteLengthForIndex() const override;
  VALUE_CATEGORY get_Category() const override { return VALUE_CATEGORY::Binary; }
  bool get_IsNullable() const override { return mIsNullable; }
  bool get_IsNull() const override { return mIsNullable && mIsNull; }
  void put_IsNull(bool isNull) override;
  bool get_IsRemote() const override { return mIsRemote; }
  void put_IsRemote(bool isRemote) override { mIsRemote = isRemote; }
  uint32_t get_Length() const override { return static_cast<uint32_t>(mDataEnd - mBuffer.get()); }
  uint32_t get_MaxChars() const override { return 0xFFFFFFFFu; }
  uint32_t get_StorageSize() const override { return get_Allocated() + mStoragePrefix; }
  const char* begin() const override { return reinterpret_cast<const char*>(mBuffer.get()); }
  const char* end() const override { return reinterpret_cast<const char*>(mDataEnd); }
  void Assign(const I_Value& source) override;
  uint32_t CopyToIndex(void* key, bool swap) const override;
  void CopyFromIndex(const void* key, bool swap) override;
  int Compare(const I_Value& other, COMPARE_TYPE type) const override;
  int CompareToIndexValue(const I_Value* value, const void* key, uint32_t keyLength,
                          bool swapped) const override;
  int CompareIndexValues(const void* keyA, const void* keyB, bool swapped) const override;
  int CompareOnlyValueTo(const char*) const override { return 0; }
  char16_t* get_String(char16_t* buffer, int max) const override;
  char* get_String(char* buffer, int max) const override;
  String get_String(int limit) const override;
  void put_String(const char* first, const char* last) override;
  void put_String(const char16_t* first, const char16_t* last) override;
  void put_String(const String& text) override;

  void SwapBytes(const void*, void*) override {}
  void SwapBytes(void*) const override {}
  void SwapBytes() override {}
  uint32_t get_BinaryRepresentationByteLength() const override { return get_Length() + 4; }
  void FromBinaryRepresentation(const char* bytes) override;
  void ToBinaryRepresentation(char* bytes) const override;
  void Init() override;
  void Increment() override;

  // Sets the length to the smaller of length and the reservation; returns it.
  virtual uint32_t put_Length(uint32_t length);

  // I_ValueBinary
  void get_Data(uint8_t* buffer, uint32_t size) const override { CopyData(buffer, size); }
  void put_Data(const uint8_t* bytes, uint32_t size) override;
  // The number of bytes get_Data copies.
  uint32_t CopyData(uint8_t* buffer, uint32_t size) const;

  // I_Serializable
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

  uint8_t get_StoragePrefix() const { return mStoragePrefix; }

 protected:
  // Clone's common tail: an empty copy becomes NULL, and the remote flag follows.
  smart_ptr<I_Value> FinishClone(Value_Raw_imp* copy, bool copyData) const;
  void SetNullable(bool nullable) { mIsNullable = nullable; }
  // The NULL flag as stored, also where get_IsNull does not report it.
  bool get_NullFlag() const { return mIsNull; }
  void put_NullFlag(bool isNull) { mIsNull = isNull; }
  // Replaces the buffer by one of exactly size bytes, all in use (zeroed).
  uint8_t* ResetBuffer(uint32_t size);
  // Lexicographic order of unsigned byte runs: -1, 0 or 1.
  static int CompareBytes(const uint8_t* a, uint32_t lengthA, const uint8_t* b, uint32_t lengthB);

 private:
  void FreeBuffer();
  void AllocateExactly(uint32_t size);
  void SetEmptyNull();

  bool mIsNullable = false;
  bool mIsNull = false;
  bool mIsRemote = false;
  uint8_t mStoragePrefix = 0;
  std::unique_ptr<uint8_t[]> mBuffer;
  uint8_t* mReserveEnd = nullptr;
  uint8_t* mDataEnd = nullptr;
};

template <uint32_t Code>
class Value_Raw_T : public Value_Raw_imp {
 public:
  using Value_Raw_imp::Value_Raw_imp;

  smart_ptr<I_Value> Clone(bool copyData) const override {
    auto* copy = copyData ? new Value_Raw_T(*this) : new Value_Raw_T(get_Allocated(), get_StoragePrefix());
    copy->SetNullable(get_IsNullable());
    return FinishClone(copy, copyData);
  }
  uint32_t get_Type() const override { return Code; }
  String get_TypeString(const char* locale) const override { return TypeCode2String(Code, locale); }
  COMPARE_TYPE get_CompareType() const override { return BinaryCompare; }
  void put_CompareType(COMPARE_TYPE) override {}
};

template <uint32_t Code>
class Value_Raw_Null_T : public Value_Raw_T<Code> {
 public:
  Value_Raw_Null_T() { this->SetNullable(true); }
  Value_Raw_Null_T(uint32_t reservation, unsigned storagePrefix)
      : Value_Raw_T<Code>(reservation, storagePrefix) {
    this->SetNullable(true);
  }
  Value_Raw_Null_T(const uint8_t* first, const uint8_t* last) : Value_Raw_T<Code>(first, last) {
    this->SetNullable(true);
  }
};

using Value_fixedbinary = Value_Raw_T<kTypeFixedBinary>;
using Value_fixedbinary_null = Value_Raw_Null_T<kTypeFixedBinary>;
using Value_varbinary = Value_Raw_T<kTypeVarBinary>;
using Value_varbinary_null = Value_Raw_Null_T<kTypeVarBinary>;
using Value_picture_raw = Value_Raw_T<kTypePicture>;
using Value_picture_raw_null = Value_Raw_Null_T<kTypePicture>;
using Value_jsonb_null = Value_Raw_Null_T<kTypeJSONB>;

}  // namespace tqr
