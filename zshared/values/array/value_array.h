// Array values (type 39): a fixed number of positions holding items of one
// type, each a value or NULL. The raw bytes are the array's stored form
// (array_format.h) and are always current; the items, their NULL map, the
// items type and the dimension are read from them on first need and every
// change writes them back at once. Items are handed out and taken in as
// copies, so the stored items may be shared between copies of an array.
// Value_Array is never NULL; Value_Array_null may be, and its NULL form is
// the 8-byte head alone, which reads back as NULL.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/sets/bits.h"

namespace tqr {

class Value_Array_imp : public UnknownJoined<Value_Raw_imp, I_ValueArray> {
 public:
  // I_Value, I_ValueBinary, I_ValueArray, then I_Serializable.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  // I_Value
  smart_ptr<I_Value> Clone(bool copyData) const override;
  VALUE_CATEGORY get_Category() const override { return VALUE_CATEGORY::Array; }
  uint32_t get_Type() const override { return kTypeArray; }
  String get_TypeString(const char* locale) const override { return TypeCode2String(kTypeArray, locale); }
  COMPARE_TYPE get_CompareType() const override { return BinaryCompare; }
  void put_CompareType(COMPARE_TYPE) override {}
  bool put_Allocated(uint32_t size) override;
  void put_ByteLength(uint32_t length) override;
  uint32_t put_Length(uint32_t length) override;
  void Assign(const I_Value& source) override;
  void CopyFromIndex(const void* key, bool swap) override;
  // Item by item: a NULL item sorts after any other item, other items
  // compare across types; on equal common positions the longer array is
  // the greater. Index keys compare as the stored bytes (raw value rule).
  int Compare(const I_Value& other, COMPARE_TYPE type) const override;
  void FromBinaryRepresentation(const char* bytes) override;
  void Init() override;
  void Increment() override;

  // I_ValueBinary: the bytes become the stored form, read on next need.
  void put_Data(const uint8_t* bytes, uint32_t size) override;

  // I_Serializable
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

  // I_ValueArray
  uint32_t get_ItemsType() const override;
  void put_ItemsType(uint32_t type) override;
  uint32_t get_DimSize() const override;
  void put_DimSize(uint32_t size) override;
  smart_ptr<I_Value> get_ValueAt(uint32_t index) const override;
  void put_ValueAt(uint32_t index, smart_ptr<I_Value> value) override;

  // Stores values at positions 1 to values.size() as put_ValueAt does,
  // writing the stored form once.
  void put_Values(const std::vector<smart_ptr<I_Value>>& values);

  // The matrix cell Array to Array: this array keeps its items type and
  // dimension; the common positions take the source's items converted,
  // the others become NULL.
  void AssignItemsFrom(const I_ValueArray& source);

  // Forgets what was read from the stored form.
  void ClearInternalState() { mBuilt = false; }
  // A self-test of the items read from the stored form.
  bool Invariant() const;

  I_Database* get_Database() const { return mDatabase.get(); }
  // Given to text items: remote arrays of 8-bit texts travel item by item.
  bool get_IsSingleByte() const { return mSingleByte; }
  void put_IsSingleByte(bool singleByte) { mSingleByte = singleByte; }

 protected:
  Value_Array_imp(uint32_t itemsType, uint32_t dimSize, smart_ptr<I_Database> database, bool nullable);
  Value_Array_imp(const Value_Array_imp& other);

  virtual Value_Array_imp* MakeCopy() const = 0;
  // A new array of the same class, items type, dimension and database.
  virtual Value_Array_imp* MakeEmpty() const = 0;
  // Every position becomes NULL; the items type and dimension stay.
  void ClearItems();
  void WriteStoredForm();
  // Reads the stored form, or on one that does not read forgets it: an
  // empty array.
  void BuildOrForget() const;

 private:
  // Reads the stored form when the items are not built.
  void Build() const;
  void BuildFrom(const uint8_t* bytes, uint32_t length) const;
  // After new stored bytes arrived: drop the items; a nullable array whose
  // bytes are the NULL head alone is NULL.
  void TakeNewBytes();
  [[noreturn]] void ThrowInvalid() const;
  void CheckIndex(uint32_t index) const;
  smart_ptr<I_Value> NewItem() const;
  // The steps of put_ValueAt without writing the stored form.
  void StoreItem(uint32_t index, smart_ptr<I_Value> value);
  void Resize(uint32_t dimension);
  void ReadItemByItem(I_PacketRcv* packet);
  void WriteItemByItem(I_PacketSnd* packet) const;

  // Named without being kept alive: the database holds the fields that hold
  // such values.
  DatabaseRef mDatabase;
  bool mSingleByte = false;
  mutable bool mBuilt = false;
  mutable uint32_t mItemsType = 0;
  mutable uint32_t mDimSize = 0;
  mutable Bits mNullMap;
  mutable std::vector<smart_ptr<I_Value>> mItems;
};

class Value_Array : public Value_Array_imp {
 public:
  explicit Value_Array(smart_ptr<I_Database> database = nullptr) : Value_Array(0, 0, std::move(database)) {}
  Value_Array(uint32_t itemsType, uint32_t dimSize, smart_ptr<I_Database> database = nullptr)
      : Value_Array_imp(itemsType, dimSize, std::move(database), false) {}
  Value_Array(const Value_Array& other) = default;

  // Clears the items; the array itself never becomes NULL.
  void put_IsNull(bool isNull) override;

 protected:
  Value_Array(uint32_t itemsType, uint32_t dimSize, smart_ptr<I_Database> database, bool nullable)
      : Value_Array_imp(itemsType, dimSize, std::move(database), nullable) {}
  Value_Array_imp* MakeCopy() const override { return new Value_Array(*this); }
  Value_Array_imp* MakeEmpty() const override;
};

class Value_Array_null : public Value_Array {
 public:
  explicit Value_Array_null(smart_ptr<I_Database> database = nullptr)
      : Value_Array_null(0, 0, std::move(database)) {}
  Value_Array_null(const Value_Array_null& other) = default;

  // NULL drops every item; the items type and dimension stay.
  void put_IsNull(bool isNull) override;
  int Compare(const I_Value& other, COMPARE_TYPE type) const override;

 protected:
  Value_Array_null(uint32_t itemsType, uint32_t dimSize, smart_ptr<I_Database> database);
  Value_Array_imp* MakeCopy() const override { return new Value_Array_null(*this); }
  Value_Array_imp* MakeEmpty() const override;
};

// Factory of type code 39: argument1 is the I_Database (or null).
I_Value* CreateValueArray(bool nullable, void* database, void* arg2);

}  // namespace tqr
