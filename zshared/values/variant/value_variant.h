// Variant values: a raw byte value holding one payload value of another type
// as its type code and binary representation. Each get_VariantValue makes a
// new payload value; changes reach the Variant through put_VariantValue.
// Enumerations, object pointers, Variants, compounds and user-defined values
// cannot be payloads. Variants compare by their bytes.
#pragma once

#include <cstdint>

#include "zshared/values/raw/value_raw.h"

namespace tqr {

class I_Database;

class Value_Variant_imp : public UnknownJoined<Value_Raw_imp, I_ValueVariant> {
 public:
  // The database (not referenced) binds date, time and array payloads.
  explicit Value_Variant_imp(I_Database* database = nullptr) : mDatabase(database) {}
  Value_Variant_imp(const Value_Variant_imp& other);

  // I_Value, I_ValueBinary, I_ValueVariant, then I_Serializable.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  smart_ptr<I_Value> Clone(bool copyData) const override;
  VALUE_CATEGORY get_Category() const override { return VALUE_CATEGORY::Variant; }
  uint32_t get_Type() const override { return kTypeVariant; }
  String get_TypeString(const char* locale) const override { return TypeCode2String(kTypeVariant, locale); }
  COMPARE_TYPE get_CompareType() const override { return BinaryCompare; }
  void put_CompareType(COMPARE_TYPE) override {}
  void put_IsNull(bool isNull) override;
  int Compare(const I_Value& other, COMPARE_TYPE type) const override;
  int CompareToIndexValue(const I_Value* value, const void* key, uint32_t keyLength,
                          bool swapped) const override;
  int CompareIndexValues(const void* keyA, const void* keyB, bool swapped) const override;

  // The buffer becomes exactly the given bytes.
  void put_Data(const uint8_t* bytes, uint32_t size) override;

  // I_ValueVariant
  uint32_t get_VariantValueType() const override;
  smart_ptr<I_Value> get_VariantValue() const override;
  void put_VariantValue(smart_ptr<const I_Value> value) override;

  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

  // Given to a text payload as its 8-bit flag.
  bool get_IsSingleByte() const { return mTextSingleByte; }
  void put_IsSingleByte(bool singleByte) { mTextSingleByte = singleByte; }
  I_Database* get_Database() const { return mDatabase; }

 protected:
  virtual Value_Variant_imp* MakeEmpty() const { return new Value_Variant_imp(mDatabase); }
  virtual Value_Variant_imp* MakeCopy() const { return new Value_Variant_imp(*this); }
  // Raises xFeatureError ERR_FEATURE_NOT_SUPPORTED for a type that cannot be a payload.
  static void CheckSupportedTypes(uint32_t code);

 private:
  // The code at the start of the bytes and the bytes it takes.
  uint32_t ReadCode(uint32_t* codeBytes) const;

  I_Database* mDatabase;
  bool mTextSingleByte = false;
};

class Value_Variant : public Value_Variant_imp {
 public:
  using Value_Variant_imp::Value_Variant_imp;

 protected:
  Value_Variant_imp* MakeEmpty() const override { return new Value_Variant(get_Database()); }
  Value_Variant_imp* MakeCopy() const override { return new Value_Variant(*this); }
};

class Value_Variant_null : public Value_Variant {
 public:
  explicit Value_Variant_null(I_Database* database = nullptr) : Value_Variant(database) {
    SetNullable(true);
    put_NullFlag(true);
  }
  Value_Variant_null(const Value_Variant_null& other) = default;

  // The flag only: the last payload's bytes stay, unread while NULL.
  void put_IsNull(bool isNull) override { put_NullFlag(isNull); }
  int Compare(const I_Value& other, COMPARE_TYPE type) const override;
  void Assign(const I_Value& source) override;

 protected:
  Value_Variant_imp* MakeEmpty() const override { return new Value_Variant_null(get_Database()); }
  Value_Variant_imp* MakeCopy() const override { return new Value_Variant_null(*this); }
};

// The payload written as a literal of its own type.
String Variant2String(const I_Value& value);
// The value a VARIANT holds; null for any other value, for a NULL variant
// and for one that holds none or a NULL.
smart_ptr<I_Value> HeldValueOf(const I_Value& value);

// Factory of type code 38: argument1 is the I_Database.
I_Value* CreateValueVariant(bool nullable, void* database, void* arg2);

namespace internal {
void RegisterVariantValues();
}  // namespace internal

}  // namespace tqr
