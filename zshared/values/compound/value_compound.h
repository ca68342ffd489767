// Compound values: an ordered tuple of sub-values of type code 99, the key of
// an index over several fields. Tuples compare sub-value by sub-value, form
// one index key, and a search may compare only a leading part (the effective
// count). A compound is built from template values and holds empty clones.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/numeric/value_no_numbers.h"

namespace tqr {

using ValueArray = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

class Value_Compound : public UnknownImpl<Value_NoNumbers<I_Value>, I_ValueCompound, I_Serializable> {
 public:
  // Each given value contributes Clone(false) of itself; null gives no sub-values.
  explicit Value_Compound(const smart_ptr<ValueArray>& templates);
  // The same shape, without data.
  Value_Compound(const Value_Compound& other);
  Value_Compound& operator=(const Value_Compound&) = delete;

  // I_Value, I_ValueCompound and I_Serializable, found by QueryInterface.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  // I_Value
  smart_ptr<I_Value> Clone(bool copyData) const override;
  uint32_t get_Allocated() const override;
  bool put_Allocated(uint32_t) override { return false; }
  uint32_t get_ByteLength() const override;
  void put_ByteLength(uint32_t) override {}
  uint32_t get_ByteLengthForIndex() const override;
  VALUE_CATEGORY get_Category() const override { return VALUE_CATEGORY::Compound; }
  bool get_IsNullable() const override;
  bool get_IsNull() const override;
  void put_IsNull(bool isNull) override;
  bool get_IsRemote() const override;
  void put_IsRemote(bool) override {}
  uint32_t get_Length() const override { return 0; }
  uint32_t get_MaxChars() const override { return 0; }
  uint32_t get_StorageSize() const override { return 0; }
  uint32_t get_Type() const override { return kTypeCompound; }
  String get_TypeString(const char*) const override { return String("Compound"); }
  COMPARE_TYPE get_CompareType() const override { return BinaryCompare; }
  void put_CompareType(COMPARE_TYPE) override {}
  const char* begin() const override { return nullptr; }
  const char* end() const override { return nullptr; }
  void Assign(const I_Value& source) override;
  uint32_t CopyToIndex(void* key, bool swap) const override;
  void CopyFromIndex(const void* key, bool swap) override;
  int Compare(const I_Value& other, COMPARE_TYPE type) const override;
  int CompareToIndexValue(const I_Value* value, const void* key, uint32_t count, bool swapped) const override;
  int CompareIndexValues(const void* keyA, const void* keyB, bool swapped) const override;
  int CompareOnlyValueTo(const char*) const override { return 0; }
  char16_t* get_String(char16_t*, int) const override { return nullptr; }
  char* get_String(char*, int) const override { return nullptr; }
  String get_String(int) const override { return String(); }
  void put_String(const char*, const char*) override {}
  void put_String(const char16_t*, const char16_t*) override {}
  void put_String(const String&) override {}

  void SwapBytes(const void*, void*) override {}
  void SwapBytes(void*) const override {}
  void SwapBytes() override {}
  uint32_t get_BinaryRepresentationByteLength() const override { return 0; }
  void FromBinaryRepresentation(const char*) override;
  void ToBinaryRepresentation(char*) const override;
  void Init() override {}
  void Increment() override {}

  // I_ValueCompound; positions count from 1.
  bool get_IsVariableLength() const override { return mVariable; }
  smart_ptr<I_Value> get_SubValue(uint16_t index) override;
  smart_ptr<const I_Value> get_SubValue(uint16_t index) const override;
  uint16_t get_SubValueCount() const override { return static_cast<uint16_t>(Count()); }
  uint16_t get_EffectiveSubValueCount() const override { return static_cast<uint16_t>(mEffective); }
  void put_EffectiveValueCount(uint32_t count) override { mEffective = count; }
  // The sub-values themselves, shared.
  smart_ptr<ValueArray> get_SubValues() const override { return mItems; }

  // I_Serializable
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

 private:
  Value_Compound() = default;
  void AddClones(const ValueArray* source, bool copyData);
  uint32_t Count() const { return mItems ? mItems->get_Count() : 0; }
  I_Value& Sub(uint32_t i) const { return *mItems->get_ItemAt(i); }
  // Bytes that sub-value i's key takes at key.
  uint32_t SubKeyLength(uint32_t i, const uint8_t* key) const;
  // The other compound's interface, with at least `count` sub-values.
  static const I_ValueCompound& PeerOf(const I_Value& other, uint32_t count);

  smart_ptr<ValueArray> mItems;
  std::vector<uint32_t> mFixedSizes;
  bool mVariable = false;
  uint32_t mEffective = 0;
};

// A compound over the given template values (not registered by type code).
I_Value* CreateValueCompound(const smart_ptr<ValueArray>& items);

}  // namespace tqr
